// The blocks under TextReader: reads a descriptor block by block into an aligned buffer, tells the
// encoding of the text from its first bytes, carries a CR and an odd byte over to the next block, and
// cuts the text at its first Ctrl-Z. Knows blocks, not lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/file_system.h"
#include "textfile/scan/kernels.h"

namespace pelkavorsin {

// Reads up to size bytes from fd: the count, 0 at the end, or -errno (as sys::readSome()).
using ReadFunction = std::int64_t (*)(int fd, char* buffer, std::size_t size);

// How a stream reads its descriptor.
struct Reading {
  ReadFunction read = sys::readSome;
  // A terminal, waited on line by line: what the copy has written goes out before every read.
  bool terminal = false;
  // The console the dialogue is typed on (TextReader::readsTypedText()).
  bool typed = false;
};

// The encoding of the text: bytes, or UTF-16 in the byte order of its byte order mark.
enum class TextEncoding { kUndecided, kBytes, kUtf16Le, kUtf16Be };

// A byte order mark and the byte that tells a UTF-32 mark (FF FE 00 00) from it fit in 4 bytes.
inline constexpr std::size_t kMarkBytes = 4;

// The encoding that the first `have` bytes of a file mark; kUndecided while more bytes could still
// decide it (unless atEnd: then no more come).
TextEncoding markedEncoding(const unsigned char* b, std::size_t have, bool atEnd);

// How a fresh block is looked at.
enum class Survey {
  kCounted,    // scan::Kernels::survey: where its text ends, whether it holds a CR, its LFs
  kPaired,     // scan::Kernels::surveyPaired: the same, and whether it is in the file's form (a copied CR LF file)
  kInOnePass,  // not yet: the copy converts it and finds its end in one pass (a copied LF file)
};

// What is known of the block in hand.
enum class BlockShape {
  kUnsurveyed,  // fetched with Survey::kInOnePass: nothing yet
  kNoCr,        // no CR; lineFeeds counts its LFs
  kCrLfPaired,  // in the file's form: every CR right before an LF and every LF right after a CR
  kMixed,       // holds a CR, and is not known to be in the file's form
  kOddByte,     // the last byte of UTF-16 text of odd length, which is copied as it is
};

// The block in hand, as the source fetched and surveyed it.
struct Block {
  const char* begin = nullptr;         // its first byte
  const char* surveyedFrom = nullptr;  // where its survey began: begin, or where surveyRest() began
  // The end of its text. A surveyed block ends at its first Ctrl-Z; one not surveyed ends where
  // its bytes do, until surveyRest() finds the Ctrl-Z (the one-pass conversion of
  // Survey::kInOnePass stops at any Ctrl-Z, and its rest is then surveyed).
  const char* end = nullptr;
  BlockShape shape = BlockShape::kNoCr;  // of [surveyedFrom, end)
  std::uint64_t lineFeeds = 0;           // in [surveyedFrom, end), once surveyed
};

class BlockSource {
 public:
  explicit BlockSource(std::size_t blockSize);
  ~BlockSource();
  BlockSource(const BlockSource&) = delete;
  BlockSource& operator=(const BlockSource&) = delete;

  // Reads fd from now on, as bytes; owns: close() closes it. Forgets the end and the encoding of
  // what was read before.
  void attach(int fd, bool owns, const Reading& reading);
  // Leaves the encoding to the first bytes, which the first fetch() reads.
  void decideEncodingAtFirstFetch() { encoding_ = TextEncoding::kUndecided; }
  // Releases the descriptor when owned; the end stays known. Returns 0 or the errno of the failure.
  int close();

  // Fetches the next block, surveyed as asked. The first fetch of an encoding not yet known reads no
  // more bytes than a byte order mark needs to decide it (a mark is no part of the text). False
  // when no text came: the data ended, a read failed, or a Ctrl-Z came first.
  bool fetch(Survey survey);
  const Block& block() const { return block_; }
  // Surveys [from, block().end) of a block not surveyed, where its one-pass conversion stopped.
  void surveyRest(const char* from);

  TextEncoding encoding() const { return encoding_; }
  bool isUtf16() const { return encoding_ == TextEncoding::kUtf16Le || encoding_ == TextEncoding::kUtf16Be; }
  // The marks of the text's characters (scan::kByteMarks for bytes), and a UTF-16 text's byte
  // order mark.
  const scan::LineMarks& marks() const { return marks_; }
  std::string_view byteOrderMark() const;

  const Reading& reading() const { return reading_; }
  int fd() const { return fd_; }
  // The errno of the first failed read; 0 if none.
  int readError() const { return ending_ == Ending::kFailed ? error_ : 0; }

 private:
  // How the data ended. A Ctrl-Z ends the text; a failed read stays the failure reported.
  enum class Ending { kOpen, kEnded, kCtrlZ, kFailed };

  // What a block leaves to the next one.
  struct Carry {
    bool crHeld = false;  // a CR that the last read ended in
    int oddByte = -1;     // UTF-16: the first byte of a unit whose partner has not come, or -1
  };

  bool fetchFirst();
  // Fetches the next block of characters of W bytes: bytes (1) or UTF-16 units (2).
  template <std::size_t W>
  bool fetchChars(Survey survey);
  // Takes size bytes at start (where reads land, or a carried CR and odd byte before them) as the
  // next block of characters of W bytes. more: the read that ended it delivered data, so more may
  // come.
  template <std::size_t W>
  bool take(char* start, std::size_t size, Survey survey, bool more);
  // Surveys the block in hand from `from` to its end, as asked (not kInOnePass); false when no
  // text is left there.
  template <std::size_t W>
  bool surveyFrom(const char* from, Survey survey);
  // The survey of the block in hand, [surveyedFrom, surveyedFrom + textEnd) of size bytes. A
  // Ctrl-Z ends the text, and nothing is carried past it: the one place that says so.
  void noteSurvey(const scan::BlockSurvey& found, std::size_t textEnd, std::size_t size);
  // Reads into the buffer at `at`, up to `room` bytes in all; false, with the end noted, when
  // nothing came.
  bool readInto(std::size_t at, std::size_t room, std::size_t& have);

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  char* base_ = nullptr;  // where reads land (see the constructor)
  int fd_ = -1;
  bool owns_ = false;
  Reading reading_;
  TextEncoding encoding_ = TextEncoding::kBytes;
  scan::LineMarks marks_ = scan::kByteMarks;
  Ending ending_ = Ending::kOpen;
  int error_ = 0;
  Carry carry_;
  Block block_;
};

}  // namespace pelkavorsin
