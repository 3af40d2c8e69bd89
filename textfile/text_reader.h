// TextReader: text files read block by block, in the Windows console convention: every CR is
// dropped and the first Ctrl-Z (0x1A) ends the text; a line ends with a single LF. Bytes are
// bytes: zero bytes are plain data. A file that begins with a UTF-16 byte order mark is UTF-16
// text (see text_streams.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "textfile/block_source.h"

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

  // Opens an existing file for reading, as text in the encoding its first bytes mark (see
  // recogniseEncoding()). Returns 0, or the errno of the failure (a directory gives EISDIR). The
  // stream is then not open.
  int open(const std::string& name);

  // Reads the data as the text its first bytes mark: UTF-16 after a byte order mark, bytes
  // otherwise. The mark is looked at by the first read that skipLines() or copyLines() needs
  // anyway, and no more bytes are waited for than the mark needs. For a stream just opened or
  // attached; attach() alone reads bytes.
  void recogniseEncoding();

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
  // What the copy learnt of the block in hand, for the survey of the next one (surveyForCopy()):
  // its shape and LFs as the source surveyed them, or, for a block converted whole in one pass,
  // the LFs converted and whether it held no CR, as many CRs as LFs, or other CRs.
  struct Learnt {
    BlockShape shape = BlockShape::kNoCr;
    std::uint64_t lineFeeds = 0;
  };
  // A piece of the block in hand that the copy takes at once, from next_: where it ends, its LFs,
  // and whether it is in the file's form already (every line end CR LF, no other CR).
  struct Segment {
    const char* end;
    std::uint64_t lineFeeds;
    bool inFileForm;
  };

  // Reads fd from now on, from the start: the one place where the stream's state is set.
  void begin(int fd, bool owns, const Reading& reading);
  // Fetches the next block when the one in hand is used up. False when no text came.
  bool refill(Survey survey = Survey::kCounted);
  // How copyLines() looks at the next block: as the block before it was (an LF file is expected to
  // go on without CR, a CR LF file paired, a text with other CRs with them), and surveyed alone
  // where out cannot take a conversion into its buffer, or where the block before held no CR and no
  // LF (a long line, which goes out as it is).
  Survey surveyForCopy(const TextWriter& out) const;
  // skipLines() and copyLines() over the characters of the text: bytes or UTF-16 units (ByteText
  // or UnitText, of text_chars.h).
  template <class Text>
  std::uint64_t skipLinesIn(const Text& text, std::uint64_t count);
  template <class Text>
  std::uint64_t copyLinesIn(const Text& text, std::uint64_t count, TextWriter& out);
  // Copies lines of the block in hand, up to count, converted straight into out's buffer in one
  // pass, where out takes conversions: a block not surveyed is expanded until a CR is met, a
  // surveyed one that holds a CR (BlockShape::kMixed) from the start, and from the first CR on its
  // CRs are dropped in the same pass. Goes on until the block or the range ends; a Ctrl-Z in a block
  // not surveyed stops it, and the rest of the block is then surveyed. Adds the lines to copied and
  // says whether the last one is unfinished in inLine.
  template <class Text>
  void copyConverting(const Text& text, std::uint64_t count, TextWriter& out, std::uint64_t& copied, bool& inLine);
  // Copies lines of a block that was surveyed as one of a CR LF file but is not in the file's form,
  // up to count, where out takes conversions: the runs between its stray CRs and lone LFs as they
  // are, each stray CR dropped and each lone LF written as CR LF. Stops where it has met many of
  // them, and leaves the rest of the block to copyConverting(). Adds the lines to copied and says whether the
  // last one is unfinished in inLine.
  template <class Text>
  void copyAroundUnpaired(const Text& text, std::uint64_t count, TextWriter& out, std::uint64_t& copied, bool& inLine);
  // The segment of a surveyed block that the copy of `wanted` more lines takes: up to the
  // wanted-th LF, or to the block's end.
  template <class Text>
  Segment segmentOf(const Text& text, std::uint64_t wanted) const;
  // Writes the segment to out, its CRs dropped and its LFs written as CR LF, and passes over it.
  template <class Text>
  void writeSegment(const Text& text, const Segment& segment, TextWriter& out);
  // The segment up to the wanted-th LF, when [next_, the block's end) holds feeds LFs.
  template <class Text>
  Segment upToLineFeeds(const Text& text, std::uint64_t feeds, std::uint64_t wanted, bool inFileForm) const;
  // The LFs in [next_, the block's end).
  template <class Text>
  std::uint64_t lineFeedsLeft(const Text& text) const;

  const Block& block() const { return source_.block(); }

  BlockSource source_;
  const char* next_ = nullptr;  // the first byte of source_.block() not yet delivered
  bool markLed_ = false;        // UTF-16: the copy's byte order mark was handed to a writer
  Learnt learnt_;
  Survey fetchedAs_ = Survey::kCounted;  // how the block in hand was looked at when it was fetched
};

}  // namespace pelkavorsin
