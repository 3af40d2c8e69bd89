// The encoding of names on Windows, for the Windows sources of the platform layer. Names are
// carried as WTF-8 and handed to the W functions on every Windows version, whatever the ANSI code
// page, so every name Windows allows goes through exactly. (The manifest's UTF-8 code page, which
// Windows 10 version 1903 and later honour, only decides what messages to a file or pipe are
// written in.)
#pragma once

#include <windows.h>
#include <optional>
#include <string>

#include "platform/wide_text.h"

namespace pelkavorsin::sys {

// The UTF-16 form of name for the W functions; nothing when name is not WTF-8, which then
// designates no file.
inline std::optional<std::wstring> wideName(const std::string& name) {
  std::u16string units;
  if (appendUtf16(name, units) != name.size()) return std::nullopt;
  return std::wstring(units.begin(), units.end());
}

}  // namespace pelkavorsin::sys
