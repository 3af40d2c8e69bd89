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
#include "platform/win32_rules.h"

namespace pelkavorsin::sys {

// The UTF-16 form of name for the W functions, in the \\?\ form of its full name when that is
// too long for them otherwise (see nameForWideCalls()); nothing when name is not WTF-8, which then
// designates no file.
inline std::optional<std::wstring> wideName(const std::string& name) {
  std::u16string units;
  if (appendUtf16(name, units) != name.size()) return std::nullopt;
  std::wstring typed(units.begin(), units.end());
  // The full name's size with its terminating zero; 0 when it cannot be made (the name is then
  // used as typed, and the file functions report what is wrong with it).
  const DWORD size = GetFullPathNameW(typed.c_str(), 0, nullptr, nullptr);
  if (size <= kLongNameFrom) return typed;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(typed.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return typed;
  full.resize(length);
  const std::u16string wide = nameForWideCalls(units, std::u16string(full.begin(), full.end()));
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace pelkavorsin::sys
