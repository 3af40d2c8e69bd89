// Where the time of a copy goes, measured on one file: reading it in the program's blocks with
// nothing else (the floor that cat also pays), then reading and surveying each block (Ctrl-Z, CR
// and LFs, which the copy does to the blocks before its range), reading and counting LFs, reading
// and expanding LF to CR LF into a buffer that is never written, and the two one-pass kernels
// that the copy runs on the blocks of its range: the conversion of an LF file, and the surveying
// with the pairing check of a CR LF file (as fast on either file), and the conversion that drops
// every CR and writes each LF as CR LF (a text whose CRs are not all in pairs), for each kernel set this
// program has. A file that the program reads as UTF-16 (its mark decides, as in the program:
// FF FE 00 00 is bytes) is measured with the kernels for 16-bit units, in its byte order. Prints the set the program
// uses first, and the read alone both first and last, so that a machine whose speed wanders shows it. Every buffer lies
// on a multiple of 64 bytes, as the reader's block does: on some processors a read() into a buffer 16 bytes past a page
// boundary took four times as long (0.28-0.37 s against 0.08-0.09 s for 512 MiB, on an AMD EPYC of family 19h), which
// made the floor wrong. Figures only. A count of runs that is not a whole number of 1 or more, or a file that cannot be
// opened or read (a directory), is refused with status 2 and a message.
//   scan_floor FILE [RUNS]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "textfile/block_source.h"
#include "textfile/scan/registry.h"
#include "textfile/stream_support.h"
#include "textfile/text_streams.h"

namespace {

using pelkavorsin::scan::Kernels;
using pelkavorsin::scan::LineMarks;

// size bytes on a multiple of 64 (pelkavorsin::streams::kAlignment), as the reader's block is.
class AlignedBuffer {
 public:
  explicit AlignedBuffer(std::size_t size)
      : storage_(size + pelkavorsin::streams::kAlignment),
        data_(pelkavorsin::streams::alignedAfter(storage_.data())),
        size_(size) {}
  char* data() { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::vector<char> storage_;
  char* data_;
  std::size_t size_;
};

// Ends the program with status 2, saying why the file cannot be measured.
[[noreturn]] void unreadable(const char* path, int error) {
  std::fprintf(stderr, "scan_floor: %s cannot be read: %s\n", path, std::strerror(error));
  std::exit(2);
}

// The best of runs passes over the file: each block read, then handed to work. Seconds.
double timeReading(const char* path, int runs, const std::function<void(const char*, std::size_t)>& work) {
  AlignedBuffer block(pelkavorsin::TextReader::kBlockSize);
  double best = 1e9;
  for (int run = 0; run < runs; ++run) {
    int fd = ::open(path, O_RDONLY);
    if (fd < 0) unreadable(path, errno);
    auto start = std::chrono::steady_clock::now();
    ssize_t n;
    while ((n = ::read(fd, block.data(), block.size())) > 0) work(block.data(), static_cast<std::size_t>(n));
    if (n < 0) unreadable(path, errno);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    ::close(fd);
  }
  return best;
}

// A count of runs: decimal digits alone, 1 or more; nothing for anything else.
std::optional<int> runCount(const char* text) {
  const std::string digits = text;
  if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int runs = std::atoi(text);
  return runs >= 1 ? std::optional<int>(runs) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: scan_floor FILE [RUNS]\n");
    return 2;
  }
  const char* path = argv[1];
  const std::optional<int> runs = argc > 2 ? runCount(argv[2]) : 5;
  if (argc > 3 || !runs) {
    if (argc <= 3) std::fprintf(stderr, "scan_floor: RUNS must be a whole number of 1 or more, not '%s'\n", argv[2]);
    std::fprintf(stderr, "usage: scan_floor FILE [RUNS]\n");
    return 2;
  }
  // The byte order mark decides, as it does for the program: its first bytes, read to the end of
  // a file shorter than they are.
  unsigned char mark[pelkavorsin::kMarkBytes] = {};
  std::size_t have = 0;
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) unreadable(path, errno);
  for (ssize_t n; have < sizeof mark && (n = ::read(fd, mark + have, sizeof mark - have)) != 0;) {
    if (n < 0) unreadable(path, errno);
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const pelkavorsin::TextEncoding encoding = pelkavorsin::markedEncoding(mark, have, true);
  const bool utf16 = encoding == pelkavorsin::TextEncoding::kUtf16Le || encoding == pelkavorsin::TextEncoding::kUtf16Be;
  const std::size_t width = utf16 ? 2 : 1;
  const LineMarks marks = utf16 ? pelkavorsin::scan::unitMarks(encoding == pelkavorsin::TextEncoding::kUtf16Be)
                                : pelkavorsin::scan::kByteMarks;
  std::printf("kernel set the program uses: %s; %s\n", pelkavorsin::scan::activeKernels().name,
              utf16 ? "UTF-16 kernels (blocks of whole units, the mark included)" : "byte kernels");
  std::printf("  %-34s%10s\n", "pass over the file (best run)", "seconds");
  const auto readAlone = [&] { return timeReading(path, *runs, [](const char*, std::size_t) {}); };
  std::printf("  %-34s%10.4f\n", "read alone", readAlone());
  AlignedBuffer out(2 * pelkavorsin::TextReader::kBlockSize + pelkavorsin::scan::kExpandSlack);
  volatile std::uint64_t sink = 0;
  for (const Kernels* kernels : pelkavorsin::scan::runnableKernelSets()) {
    // Each pass: one kernel of the set, for the file's width, on every block; units count size / 2
    // (the block size is even).
    auto pass = [&](auto work) {
      return timeReading(path, *runs,
                         [&](const char* data, std::size_t size) { sink = sink + work(data, size / width); });
    };
    const auto kernel = [width](const auto& both) { return width == 1 ? both.bytes : both.units; };
    const double surveyed =
        pass([&](const char* d, std::size_t n) { return kernel(kernels->survey)(d, n, marks).lineFeeds; });
    const double count =
        pass([&](const char* d, std::size_t n) { return kernel(kernels->countLineFeeds)(d, n, marks); });
    const double expand = pass([&](const char* d, std::size_t n) {
      return std::uint64_t{kernel(kernels->expandLineFeeds)(d, n, out.data(), marks)};
    });
    const double plain = pass([&](const char* d, std::size_t n) {
      return std::uint64_t{kernel(kernels->expandUpToCr)(d, n, out.data(), marks).written};
    });
    const double paired =
        pass([&](const char* d, std::size_t n) { return kernel(kernels->surveyPaired)(d, n, marks).lineFeeds; });
    const double dropped = pass([&](const char* d, std::size_t n) {
      return std::uint64_t{kernel(kernels->convertLineEnds)(d, n, out.data(), UINT64_MAX, marks).written};
    });
    std::printf("  read + survey block, %-13s%10.4f\n", kernels->name, surveyed);
    std::printf("  read + count LF, %-17s%10.4f\n", kernels->name, count);
    std::printf("  read + expand LF, %-16s%10.4f\n", kernels->name, expand);
    std::printf("  read + one pass LF, %-14s%10.4f\n", kernels->name, plain);
    std::printf("  read + one pass CR LF, %-11s%10.4f\n", kernels->name, paired);
    std::printf("  read + drop CR, expand LF, %-7s%10.4f\n", kernels->name, dropped);
  }
  std::printf("  %-34s%10.4f\n", "read alone, again", readAlone());
  return 0;
}
