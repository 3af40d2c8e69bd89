// The encoding of names on Windows, for the Windows sources of the platform layer. The code page
// in force decides: with the program's manifest, Windows 10 version 1903 and later (and Wine 8)
// run it with UTF-8 (65001), and names are then carried as WTF-8 and handed to the W functions,
// so every name Windows allows goes through exactly. An older Windows keeps its ANSI code page,
// and names stay in that, as they always were.
#pragma once

#include <windows.h>
#include <optional>
#include <string>

#include "platform/wide_text.h"

namespace pelkavorsin::sys {

// True when names are UTF-8 (WTF-8); false when they are in the ANSI code page.
inline bool utf8Names() {
  static const bool utf8 = GetACP() == CP_UTF8;
  return utf8;
}

// The UTF-16 form of name for the W functions; nothing when name is not in the names' encoding
// (with UTF-8 names: not WTF-8), which then designates no file.
inline std::optional<std::wstring> wideName(const std::string& name) {
  if (utf8Names()) {
    std::u16string units;
    if (appendUtf16(name, units) != name.size()) return std::nullopt;
    return std::wstring(units.begin(), units.end());
  }
  // As the A functions convert.
  const int size = static_cast<int>(name.size());
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  const int n = size == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, name.data(), size, wide.data(), size);
  if (size > 0 && n == 0) return std::nullopt;
  wide.resize(static_cast<std::size_t>(n));
  return wide;
}

}  // namespace pelkavorsin::sys
