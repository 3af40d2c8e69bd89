// Splitting a raw command line into words.
#include "platform/command_line.h"

namespace pelkavorsin::sys {

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = line.size();
  for (;;) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    std::string word;
    bool quoted = false;
    for (; i < n; ++i) {
      const char c = line[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      // Tested before the plain quote, so an escaped one never toggles quoted. Only the backslash
      // touching the quote is consumed: in \\" the first sees another backslash and is kept, the
      // second yields the quote, giving \".
      if (c == '\\' && i + 1 < n && line[i + 1] == '"') {
        word += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else {
        word += c;
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace pelkavorsin::sys
