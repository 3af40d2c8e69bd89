// TextWriter: text files written in the Windows console convention, every LF as CR LF, for bytes
// or UTF-16 units; by blocks, line by line (a terminal) or at once (the messages on a console).
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "textfile/scan/kernels.h"
#include "textfile/text_chars.h"

namespace pelkavorsin {

enum class Buffering {
  kBlock,  // written out when the buffer is full and on flush()
  kLine,   // written out after every line end as well (a terminal named as the output)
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
  // included, in blocks. A FIFO or pipe whose reader has gone fails a write (EPIPE) as any file
  // does, without SIGPIPE. Returns 0, or the errno of the failure; the stream is then not open.
  int open(const std::string& name);

  // Cuts the open file to length 0, when it is a regular file. Returns 0, or the errno of the
  // failure (the file then keeps its bytes).
  int truncate();

  // open() followed by truncate(). Returns 0, or the errno of the first failure; the stream is
  // then not open.
  int create(const std::string& name);

  // Writes to a descriptor that stays open after close() (standard output), handing the bytes to
  // write (the program's messages: sys::writeConsoleText(), in the console's or the system's
  // encoding of text).
  void attach(int fd, Buffering buffering, WriteFunction write = sys::writeAll);

  // Writes the bytes of text, each LF as CR LF. Adds no line end. After a failed write nothing
  // more is written; the failure is kept for writeError().
  void writeText(std::string_view text) { writeConverted(ByteText{}, text); }

  // Writes characters of text (ByteText or UnitText: bytes, or UTF-16 units in a byte order),
  // each LF as CR LF.
  template <class Text>
  void writeConverted(const Text& text, std::string_view chars);

  // Writes characters that are already in the file's form (every line end CR LF), as they are:
  // in blocks unchanged, without a look at them; a terminal gets them line by line.
  template <class Text>
  void writeInFileForm(const Text& text, std::string_view chars);

  // Puts bytes (at most 4: a byte order mark) in front of the first byte that any later call
  // writes, and nowhere if none is written: a copy of no text stays empty.
  void leadWith(std::string_view bytes);

  // True when the stream takes conversions straight into its buffer (reserve(), commit()): it is
  // written in blocks, into a buffer large enough to be worth it, and has not failed.
  bool takesConversions() const {
    return buffering_ == Buffering::kBlock && capacity_ >= kExpandMinimum && writeError_ == 0 && fd_ >= 0;
  }
  // Room to convert into, straight in the buffer, as TextReader does with the blocks of an LF
  // file, where the stream takes conversions: at least the buffer's size, with
  // scan::kExpandSlack bytes of scratch past its end. A commit() takes it; no leadWith() may come
  // between the two (checked in debug builds).
  std::span<char> reserve();
  // Takes size bytes at the start of reserve() as written; writes out the buffer once it holds
  // its size. Any text committed follows the bytes of leadWith().
  void commit(std::size_t size);

  // Hands the buffer to the file. Returns false when this or an earlier write failed.
  bool flush();

  // Writes out the buffer and releases the file. Nothing is added at the end (no Ctrl-Z).
  // Returns the errno of the first write or close failure of this stream, or 0.
  int close();

  // Lets go of the descriptor and drops what the buffer holds, unwritten: nothing written before
  // or after reaches the file, and close() reports no failure of its own. For standard output
  // found to write over the bytes of a file that must keep them.
  void detach();

  // The errno of the first failed write; 0 if none.
  int writeError() const { return writeError_; }

  // The descriptor written; -1 when none is open.
  int fd() const { return fd_; }

 private:
  // Buffers smaller than this (as the tests use) convert line by line instead; see text_writer.cc.
  static constexpr std::size_t kExpandMinimum = 256;

  void put(const char* data, std::size_t size);
  // Moves the bytes of leadWith() into the buffer, where the next bytes written follow them.
  void placeLead();
  // writeConverted() where the stream takes conversions: straight into the buffer.
  template <class Text>
  void expandInto(const Text& text, std::string_view chars);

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
  bool reserved_ = false;  // reserve() handed out room that no commit() has taken yet
};

}  // namespace pelkavorsin
