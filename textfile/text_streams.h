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
#include <span>
#include <string>
#include <string_view>

#include "platform/file_system.h"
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

  // Opens an existing file for reading, as text of the form its first bytes mark (see
  // recogniseTextForm()). Returns 0, or the errno of the failure (a directory gives EISDIR). The
  // stream is then not open.
  int open(const std::string& name);

  // Reads the data as the text its first bytes mark: UTF-16 after a byte order mark, bytes
  // otherwise. The mark is looked at by the first read that skipLines() or copyLines() needs
  // anyway, and no more bytes are waited for than the mark needs. For a stream just opened or
  // attached; attach() alone reads bytes.
  void recogniseTextForm();

  // Reads from a descriptor that stays open after close() (standard input), as reading says: with
  // its read function (the dialogue typed on a console: sys::readConsoleText()), and, for a
  // terminal, writing out what copyLines() has written before every read (see there).
  void attach(int fd, const Reading& reading = {});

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

  // The descriptor read; -1 when none is open.
  int fd() const { return source_.fd(); }

 private:
  // Reads fd from now on, from the start: the one place where the stream's state is set.
  void begin(int fd, bool owns, const Reading& reading);
  // Fetches the next block when the one in hand is used up. False when no text came.
  bool refill(Survey survey = Survey::kPlain);
  // How copyLines() looks at the next block: as the block before it was (an LF file is expected to
  // go on without CR), and surveyed alone where out cannot take a conversion into its buffer, or
  // where the block before held no LF (a long line, which goes out as it is).
  Survey surveyForCopy(TextWriter& out) const;
  // skipLines() and copyLines() over the characters of the text: bytes or UTF-16 units (ByteText
  // or UnitText, in text_reader.cc).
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
};

enum class Buffering {
  kBlock,  // written out when the buffer is full and on flush()
  kLine,   // written out after every LF and CR as well (a terminal named as the output)
  kNone,   // written out at the end of every call that writes (the messages on a console)
};

// Writes size bytes to fd, all of them: 0, or the errno of the failure (as sys::writeAll()).
using WriteFunction = int (*)(int fd, const char* data, std::size_t size);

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

  // Writes to a descriptor that stays open after close() (standard output), handing the bytes to
  // write (the program's messages: sys::writeConsoleText(), in the console's or the system's form
  // of text).
  void attach(int fd, Buffering buffering, WriteFunction write = sys::writeAll);

  // Writes the bytes of text, each LF as CR LF. Adds no line end. After a failed write nothing
  // more is written; the failure is kept for writeError().
  void writeText(std::string_view text);

  // Writes UTF-16 units (2 bytes each, in the byte order of order), each LF unit as CR LF units.
  void writeUnits(std::string_view units, scan::UnitOrder order);

  // Writes bytes, or UTF-16 units, that are already in the file's form (every line end CR LF),
  // as they are: in blocks unchanged, without a look at them; a terminal gets them line by line.
  void writeFileText(std::string_view bytes);
  void writeFileUnits(std::string_view units, scan::UnitOrder order);

  // Puts bytes (at most 4: a byte order mark) in front of the first byte that any later call
  // writes, and nowhere if none is written: a copy of no text stays empty.
  void leadWith(std::string_view bytes);

  // Room to convert into, straight in the buffer, as TextReader does with the blocks of an LF
  // file: at least the buffer's size, with scan::kExpandSlack bytes of scratch past its end. Empty
  // where the stream does not take conversions so (written line by line or at once, a buffer
  // smaller than is useful, or after a failure).
  std::span<char> reserve();
  // Takes size bytes at the start of reserve() as written; writes out the buffer once it holds
  // its size. Any text committed follows the bytes of leadWith().
  void commit(std::size_t size);

  // Hands the buffer to the file. Returns false when this or an earlier write failed.
  bool flush();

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
  // writeText() and writeUnits() for block buffering: converted straight into the buffer.
  void writeExpanded(std::string_view text);
  void writeUnitsExpanded(std::string_view units, scan::UnitOrder order);
  // writeFileText() and writeFileUnits(): where the buffering is not by blocks, one line at a time,
  // its LF of width bytes found by findLineFeed(from, end) (end where there is none).
  template <class FindLineFeed>
  void putLines(std::string_view text, std::size_t width, FindLineFeed findLineFeed);

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  char* data_;  // the buffer's first byte on a multiple of 64
  std::size_t used_ = 0;
  int fd_ = -1;
  bool ownsFd_ = false;
  Buffering buffering_ = Buffering::kBlock;
  WriteFunction write_ = sys::writeAll;
  int writeError_ = 0;
  char lead_[4] = {};  // see leadWith(); written with the first byte that follows
  std::size_t leadSize_ = 0;
};

}  // namespace pelkavorsin
