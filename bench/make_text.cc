// Writes the benchmark's text files, the same bytes on every run: a log-like file of short lines
// (mean 68 bytes with the line end) in CR LF or LF, the LF file's text as UTF-16LE or UTF-16BE
// with CR LF (as Windows PowerShell writes it: the mark first) or as UTF-16LE with LF alone
// (utf16le-lf: PowerShell 7's Out-File -Encoding unicode on Linux), a file of three equally long
// lines, or (mixed) the log-like lines ended by LF, CR LF, CR CR LF or LF with a lone CR inside,
// with a Ctrl-Z three quarters of the way through.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_text crlf|lf|utf16le|utf16le-lf|utf16be|long|mixed BYTES FILE\n");
    return 2;
  }
  const std::string kind = argv[1];
  const std::uint64_t size = std::strtoull(argv[2], nullptr, 10);
  // Three lines need a line feed each.
  if (kind == "long" && size < 3) {
    std::fprintf(stderr, "make_text: long needs 3 bytes or more, for its three line feeds\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) return 1;
  std::vector<char> line;
  std::uint64_t state = 0x9E3779B97F4A7C15u, written = 0;
  auto next = [&] {  // xorshift64: fixed seed, fixed bytes
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  if (kind == "long") {
    const std::uint64_t each = size / 3;
    std::vector<char> chunk(1 << 20);
    for (int l = 0; l < 3; ++l) {
      for (std::uint64_t left = each - 1; left > 0;) {
        std::size_t n = static_cast<std::size_t>(left < chunk.size() ? left : chunk.size());
        for (std::size_t i = 0; i < n; ++i) chunk[i] = static_cast<char>('a' + (next() % 26));
        std::fwrite(chunk.data(), 1, n, out);
        left -= n;
      }
      std::fputc('\n', out);
    }
  } else {
    const bool bigEndian = kind == "utf16be";
    const bool utf16 = kind == "utf16le" || kind == "utf16le-lf" || bigEndian;
    const bool crlf = kind == "crlf" || (utf16 && kind != "utf16le-lf");
    const bool mixed = kind == "mixed";
    bool ctrlZWritten = false;
    std::vector<char> units;
    if (utf16) written += std::fwrite(bigEndian ? "\xfe\xff" : "\xff\xfe", 1, 2, out);
    while (written < size) {
      // 20..114 text bytes: a mean of 67 with the LF, 68 with CR LF.
      std::size_t length = 20 + static_cast<std::size_t>(next() % 95);
      line.resize(length);
      for (auto& c : line) c = static_cast<char>(' ' + (next() % 94));
      if (mixed) {
        switch (next() % 4) {
          case 1:
            line.push_back('\r');
            break;
          case 2:
            line.insert(line.end(), {'\r', '\r'});
            break;
          case 3:
            line[length / 2] = '\r';
            break;
          default:
            break;
        }
        if (!ctrlZWritten && written >= size / 4 * 3) {
          line.push_back('\x1a');
          ctrlZWritten = true;
        }
      } else if (crlf) {
        line.push_back('\r');
      }
      line.push_back('\n');
      if (utf16) {
        units.clear();
        for (char c : line)
          units.insert(units.end(),
                       bigEndian ? std::initializer_list<char>{'\0', c} : std::initializer_list<char>{c, '\0'});
        std::fwrite(units.data(), 1, units.size(), out);
        written += units.size();
      } else {
        std::fwrite(line.data(), 1, line.size(), out);
        written += line.size();
      }
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
