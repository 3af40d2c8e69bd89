// Writes the benchmark's text files, the same bytes on every run: a log-like file of short lines
// (mean 68 bytes with the line end) in CR LF or LF, the LF file's text as UTF-16LE or UTF-16BE
// with CR LF (as Windows PowerShell writes it: the mark first) or as UTF-16LE with LF alone
// (utf16le-lf: PowerShell 7's Out-File -Encoding unicode on Linux), a file of three equally long
// lines, or (mixed) the log-like lines ended by LF, CR LF, CR CR LF or LF with a lone CR inside,
// with a Ctrl-Z three quarters of the way through (in the last line of a file too small to start
// a line past that point). The kinds whose CRs are not all in CR LF pairs (see kCrKinds) are cut
// to exactly the size asked for, a UTF-16 one of odd size in an odd byte; the others end with a
// whole line. An unknown kind or a size that is not decimal digits alone is refused with status 2
// before the file is made; a file that cannot be created or written (a full disk) ends the
// program with status 1. Each with a message.
//   make_text KIND BYTES FILE
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// xorshift64: fixed seed, fixed bytes.
struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

// The text of a log line: 20..114 printable bytes, as the log-like kinds write them.
void logText(Random& random, std::string& line) {
  line.resize(20 + static_cast<std::size_t>(random.next() % 95));
  for (auto& c : line) c = static_cast<char>(' ' + (random.next() % 94));
}

// The kinds whose CRs are not all in CR LF pairs, each line by line into `line` (bytes), given
// the bytes written so far.
//   crcrlf          log lines ended by CR CR LF
//   cr              log lines ended by CR alone
//   progress        items of 101 updates "Fortschritt  NN% [====      ]" (NN 0..100, a bar of 50),
//                   each followed by a CR, and an LF after each item
//   crlf-stray      CR LF log lines, one space in about every 100 KB replaced by a CR
//   lf-stray        the same with LF lines
//   crs             one line of CR bytes
//   cr-alternate    a CR b CR, repeated
//   utf16le-crcrlf  the crcrlf text as UTF-16LE with its mark
//   utf16le-crs     a line of 000D units as UTF-16LE with its mark
struct CrKind {
  const char* name;
  bool utf16;
  void (*line)(Random& random, std::uint64_t written, std::uint64_t& nextStray, std::string& line);
};

void endedBy(Random& random, std::string& line, const char* end) {
  logText(random, line);
  line += end;
}

// A log line ended by `end`, whose first space becomes a CR once `written` has passed nextStray.
void withStray(Random& random, std::uint64_t written, std::uint64_t& nextStray, std::string& line, const char* end) {
  endedBy(random, line, end);
  if (written < nextStray) return;
  const std::size_t space = line.find(' ');
  if (space == std::string::npos) return;
  line[space] = '\r';
  nextStray += 100 * 1000;
}

void progressItem(std::string& line) {
  line.clear();
  char update[96];
  for (int percent = 0; percent <= 100; ++percent) {
    const int bar = percent / 2;
    std::snprintf(update, sizeof update, "Fortschritt %3d%% [%s%s]\r", percent,
                  std::string(static_cast<std::size_t>(bar), '=').c_str(),
                  std::string(static_cast<std::size_t>(50 - bar), ' ').c_str());
    line += update;
  }
  line += '\n';
}

const CrKind kCrKinds[] = {
    {"crcrlf", false, [](Random& r, std::uint64_t, std::uint64_t&, std::string& l) { endedBy(r, l, "\r\r\n"); }},
    {"cr", false, [](Random& r, std::uint64_t, std::uint64_t&, std::string& l) { endedBy(r, l, "\r"); }},
    {"progress", false, [](Random&, std::uint64_t, std::uint64_t&, std::string& l) { progressItem(l); }},
    {"crlf-stray", false,
     [](Random& r, std::uint64_t w, std::uint64_t& s, std::string& l) { withStray(r, w, s, l, "\r\n"); }},
    {"lf-stray", false,
     [](Random& r, std::uint64_t w, std::uint64_t& s, std::string& l) { withStray(r, w, s, l, "\n"); }},
    {"crs", false, [](Random&, std::uint64_t, std::uint64_t&, std::string& l) { l.assign(1 << 16, '\r'); }},
    {"cr-alternate", false, [](Random&, std::uint64_t, std::uint64_t&, std::string& l) { l.assign("a\rb\r"); }},
    {"utf16le-crcrlf", true, [](Random& r, std::uint64_t, std::uint64_t&, std::string& l) { endedBy(r, l, "\r\r\n"); }},
    {"utf16le-crs", true, [](Random&, std::uint64_t, std::uint64_t&, std::string& l) { l.assign(1 << 15, '\r'); }},
};

// Writes a kind of kCrKinds, exactly size bytes.
bool writeCrKind(const CrKind& kind, std::uint64_t size, std::FILE* out) {
  Random random;
  std::string line, units;
  std::uint64_t written = 0, nextStray = 100 * 1000;
  auto put = [&](const std::string& bytes) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), size - written));
    written += std::fwrite(bytes.data(), 1, n, out);
  };
  if (kind.utf16) put(std::string("\xff\xfe", 2));
  while (written < size && !std::ferror(out)) {
    kind.line(random, written, nextStray, line);
    if (!kind.utf16) {
      put(line);
      continue;
    }
    units.clear();
    for (char c : line) units.append({c, '\0'});
    put(units);
  }
  return !std::ferror(out);
}

// Writes one of the kinds crlf, lf, utf16le, utf16le-lf, utf16be, long or mixed: whole lines until
// size bytes or more are written. False when a write fails.
bool writePlainKind(const std::string& kind, std::uint64_t size, std::FILE* out) {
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
        if (std::fwrite(chunk.data(), 1, n, out) != n) return false;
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
    while (written < size && !std::ferror(out)) {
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
        // Three quarters of the way through, or in the last line (this one, with its Ctrl-Z and LF).
        if (!ctrlZWritten && (written >= size / 4 * 3 || written + line.size() + 2 >= size)) {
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
  return !std::ferror(out);
}

// A size in bytes: decimal digits alone, within 64 bits; nothing for anything else (a sign, a
// blank, a suffix).
std::optional<std::uint64_t> byteCount(const char* text) {
  const std::string digits = text;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  errno = 0;
  const unsigned long long size = std::strtoull(text, nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

const char* const kPlainKinds[] = {"crlf", "lf", "utf16le", "utf16le-lf", "utf16be", "long", "mixed"};

}  // namespace

int main(int argc, char** argv) {
  std::string kinds;
  for (const char* each : kPlainKinds) kinds += std::string(kinds.empty() ? "" : "|") + each;
  for (const CrKind& each : kCrKinds) kinds += std::string("|") + each.name;
  const std::string usage = "usage: make_text " + kinds + " BYTES FILE\n";
  if (argc != 4) {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  const std::string kind = argv[1];
  const CrKind* crKind = nullptr;
  for (const CrKind& each : kCrKinds) {
    if (kind == each.name) crKind = &each;
  }
  const bool plainKind = std::find(std::begin(kPlainKinds), std::end(kPlainKinds), kind) != std::end(kPlainKinds);
  if (crKind == nullptr && !plainKind) {
    std::fprintf(stderr, "make_text: no kind of text is called '%s'\n%s", argv[1], usage.c_str());
    return 2;
  }
  const std::optional<std::uint64_t> size = byteCount(argv[2]);
  if (!size) {
    std::fprintf(stderr, "make_text: BYTES must be a whole number of bytes in decimal digits, not '%s'\n", argv[2]);
    return 2;
  }
  // Three lines need a line feed each.
  if (kind == "long" && *size < 3) {
    std::fprintf(stderr, "make_text: long needs 3 bytes or more, for its three line feeds\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "make_text: cannot create %s: %s\n", argv[3], std::strerror(errno));
    return 1;
  }
  const bool written = crKind != nullptr ? writeCrKind(*crKind, *size, out) : writePlainKind(kind, *size, out);
  const int writeError = errno;
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "make_text: writing %s failed: %s\n", argv[3], std::strerror(written ? errno : writeError));
    return 1;
  }
  return 0;
}
