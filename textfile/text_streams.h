// Text files in the Windows console convention: lines end in CR LF, a Ctrl-Z byte ends the text.
// TextReader drops every CR and stops at the first 0x1A; TextWriter writes every LF as CR LF.
// Inside the program a line ends with a single LF. Bytes are bytes: zero bytes are plain data.
// An input file that begins with a UTF-16 byte order mark (FF FE, but not FF FE 00 00, the mark of
// UTF-32; or FE FF) is UTF-16 text instead: the same conventions hold for its 16-bit units in its
// byte order, and the copy is UTF-16 text in that order, led by the mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "textfile/block_source.h"
#include "textfile/line_scan.h"

namespace pelkavorsin {

class TextWriter;

class TextReader {
 public:
  // Bytes fetched from the file at once. See the constant's definition for how it was chosen.
  static const std::size_t kBlockSize;

  explicit TextReader(std::size_t blockSize = kBlockSize);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens an existing file for reading, as text of the kind its first bytes mark (see
  // recogniseTextForm()). Returns 0, or the errno of the failure (a directory gives EISDIR). The
  // stream is then not open.
  int open(const std::string& name);

  // Reads the data as the text its first bytes mark: UTF-16 after a byte order mark, bytes
  // otherwise. The mark is looked at by the first read that skipLines() or copyLines() needs
  // anyway, and no more bytes are waited for than the mark needs. For a stream just opened or
  // attached; attach() alone reads bytes.
  void recogniseTextForm();

  // Reads from a descriptor that stays open after close() (standard input). isConsole: the
  // descriptor is a terminal, which copyLines() waits on line by line (see there). typedText: it
  // is the console the dialogue is typed on, read through sys::readConsoleText().
  void attach(int fd, bool isConsole, bool typedText = false);

  // True when this stream reads the console's typed text (see attach()).
  bool readsTypedText() const { return source_.reading().typed; }

  // Passes over the next count lines. A line runs up to and including its LF, however long, or
  // is the last run of data when that has no LF (in UTF-16 text, a last odd byte is part of the
  // data). Returns the lines passed over; fewer than count only when the data ended or a read
  // failed. Reads no block beyond the one holding the last line's end.
  std::uint64_t skipLines(std::uint64_t count);

  // Copies the next count lines, converted, to out; stops early when the data end, a read fails
  // or out has failed. Returns the lines copied, a last line without LF included. When this
  // stream reads a terminal, out is written out before every fetch, so what it holds shows first.
  // From UTF-16 text, the first text written is led by the text's byte order mark; a copy that
  // writes no text writes no mark either.
  std::uint64_t copyLines(std::uint64_t count, TextWriter& out);

  // The next character of the converted data, without taking it; -1 at the end of the data.
  int peekChar();
  // Takes the character that peekChar() showed.
  void takeChar();

  // The errno of the first failed read; 0 if none. A failed read ends the data for good.
  int readError() const { return source_.readError(); }

  // Releases the file (an attached descriptor stays open). Returns 0 or the errno of the failure.
  int close();

 private:
  // Reads fd from now on, from the start: the one place where the stream's state is set.
  void begin(int fd, bool owns, const Reading& reading);
  // Fetches the next block when the one in hand is used up. False when no text came.
  bool refill(Survey survey = Survey::kPlain);
  // How copyLines() looks at the next block: as the block before it was (an LF file is expected to
  // go on without CR), and surveyed alone where out cannot take a conversion into its buffer, or
  // where the block before held no LF (a long line, which goes out as it is).
  Survey surveyForCopy(const TextWriter& out) const;
  // skipLines() and copyLines() over the characters of the text: bytes or UTF-16 units (the
  // Text of text_reader.cc).
  template <class Text>
  std::uint64_t skipLinesIn(const Text& text, std::uint64_t count);
  template <class Text>
  std::uint64_t copyLinesIn(const Text& text, std::uint64_t count, TextWriter& out);
  // Copies lines of a block not surveyed, up to count, converted straight into out's buffer in one
  // pass, until the block ends or a CR or Ctrl-Z needs the careful path; the rest of the block is
  // then surveyed. Adds the lines to copied and says whether the last one is unfinished in inLine.
  template <class Text>
  void copyPlainBlock(const Text& text, std::uint64_t count, TextWriter& out, std::uint64_t& copied, bool& inLine);
  // The LFs in [next_, the block's end).
  template <class Text>
  std::uint64_t lineFeedsLeft(const Text& text) const;

  const Block& block() const { return source_.block(); }

  BlockSource source_;
  const char* next_ = nullptr;  // the first byte of source_.block() not yet delivered
  bool markLed_ = false;        // UTF-16: the copy's byte order mark was handed to a writer

  friend class TextWriter;
};

enum class Buffering {
  kBlock,  // written out when the buffer is full and on flush()
  kLine,   // written out after every LF and CR as well (a terminal named as the output)
  kNone,   // written out at the end of every writeText() (the messages on a console)
};

class TextWriter {
 public:
  // Bytes collected before they go to the file. See the constant's definition.
  static const std::size_t kBufferSize;

  explicit TextWriter(std::size_t bufferSize = kBufferSize);
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Opens the file for writing, creating it when it does not exist; an existing file keeps its
  // bytes until truncate(). A terminal is written line by line; every other file, /dev/null
  // included, in blocks. Returns 0, or the errno of the failure; the stream is then not open.
  int open(const std::string& name);

  // Cuts the open file to length 0, when it is a regular file. Returns 0, or the errno of the
  // failure (the file then keeps its bytes).
  int truncate();

  // open() followed by truncate(). Returns 0, or the errno of the first failure; the stream is
  // then not open.
  int create(const std::string& name);

  // Writes to a descriptor that stays open after close() (standard output). messages: the stream
  // carries the program's messages, which go out through sys::writeConsoleText() (in the
  // console's or the system's form of text), not as bytes.
  void attach(int fd, Buffering buffering, bool messages = false);

  // Writes the bytes of text, each LF as CR LF. Adds no line end. After a failed write nothing
  // more is written; the failure is kept for writeError().
  void writeText(std::string_view text);

  // Writes bytes that are already in the file's form (every line end CR LF), unchanged. Nothing
  // looks at them: a terminal gets them when the buffer is written out.
  void writeFileBytes(std::string_view bytes);

  // Writes UTF-16 units (2 bytes each, in the byte order of order), each LF unit as CR LF units.
  void writeUnits(std::string_view units, scan::UnitOrder order);

  // Puts bytes (at most 4: a byte order mark) in front of the first byte that any later call
  // writes, and nowhere if none is written: a copy of no text stays empty.
  void leadWith(std::string_view bytes);

  Buffering buffering() const { return buffering_; }

  // Hands the buffer to the file. Returns false when this or an earlier write failed.
  bool flush();

  // Converting straight into the buffer, as TextReader does for the blocks of an LF file: true
  // for block buffering with a buffer of a useful size.
  bool expandsInPlace() const;
  // The room for the next conversion at freeSpace(), at least the buffer's size, with
  // scan::kExpandSlack bytes of scratch past it; 0 after a failure.
  std::size_t expansionRoom();
  // (Past the room kept for the bytes of leadWith(), which a commit of any text puts before it.)
  char* freeSpace() { return data_ + used_ + leadSize_; }
  // Takes size bytes at freeSpace() as written; writes out the buffer once it holds its size.
  void commit(std::size_t size);

  // Writes out the buffer and releases the file. Nothing is added at the end (no Ctrl-Z).
  // Returns the errno of the first write or close failure of this stream, or 0.
  int close();

  // The errno of the first failed write; 0 if none.
  int writeError() const { return writeError_; }

  // True when this stream writes the file that reader reads (compared by what is open, not by
  // name). Only meaningful while both are open. Doubt answers true.
  bool writesFileOf(const TextReader& reader) const;

  // True when this stream and other write one regular file (compared by what is open, as for
  // standard output redirected into the file this stream writes). Doubt answers false: a stream
  // that cannot be examined writes into no file.
  bool sharesFileWith(const TextWriter& other) const;

 private:
  void put(const char* data, std::size_t size);
  // Hands bytes to the file: the console stream's through the console's own writing.
  int writeOut(const char* data, std::size_t size) const;
  // writeText() and writeUnits() for block buffering: converted straight into the buffer.
  void writeExpanded(std::string_view text);
  void writeUnitsExpanded(std::string_view units, scan::UnitOrder order);

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  char* data_;  // the buffer's first byte on a multiple of 64
  std::size_t used_ = 0;
  int fd_ = -1;
  bool ownsFd_ = false;
  Buffering buffering_ = Buffering::kBlock;
  bool messages_ = false;
  int writeError_ = 0;
  char lead_[4] = {};  // see leadWith(); written with the first byte that follows
  std::size_t leadSize_ = 0;
};

}  // namespace pelkavorsin
