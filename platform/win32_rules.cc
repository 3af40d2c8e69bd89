// The plain decisions of the Windows platform layer.
#include "platform/win32_rules.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "platform/wide_text.h"

namespace pelkavorsin::sys {

bool endsKeyWait(const KeyEvent& event) {
  if (!event.keyDown) return false;
  if (event.character != 0) return true;
  // Virtual keys that give no character and have no code of their own: none at all (0), Shift,
  // Ctrl and Alt (VK_SHIFT, VK_CONTROL, VK_MENU, and their left and right forms), the Windows
  // keys, Caps Lock, Num Lock, Scroll Lock and Pause.
  static constexpr std::uint16_t kNoKeyOfItsOwn[] = {0x00, 0x10, 0x11, 0x12, 0xA0, 0xA1, 0xA2, 0xA3,
                                                     0xA4, 0xA5, 0x5B, 0x5C, 0x14, 0x90, 0x91, 0x13};
  return std::find(std::begin(kNoKeyOfItsOwn), std::end(kNoKeyOfItsOwn), event.virtualKey) == std::end(kNoKeyOfItsOwn);
}

int errnoOfWindowsError(std::uint32_t error) {
  switch (error) {
    case 2:    // ERROR_FILE_NOT_FOUND
    case 3:    // ERROR_PATH_NOT_FOUND
    case 123:  // ERROR_INVALID_NAME
    case 161:  // ERROR_BAD_PATHNAME
      return ENOENT;
    case 5:   // ERROR_ACCESS_DENIED
    case 32:  // ERROR_SHARING_VIOLATION
    case 19:  // ERROR_WRITE_PROTECT
      return EACCES;
    case 112:  // ERROR_DISK_FULL
    case 39:   // ERROR_HANDLE_DISK_FULL
      return ENOSPC;
    case 206:  // ERROR_FILENAME_EXCED_RANGE
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

namespace {

// True when text begins with a drive, a letter and a colon.
template <class Char>
bool startsWithDrive(std::basic_string_view<Char> text) {
  return text.size() >= 2 && text[1] == ':' && (text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z';
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::u16string nameForWideCalls(std::u16string_view typed, std::u16string_view full) {
  if (typed.starts_with(u"\\\\?\\") || full.size() < kLongNameFrom) return std::u16string(typed);
  if (full.starts_with(u"\\\\?\\")) return std::u16string(full);
  if (full.starts_with(u"\\\\.\\")) {
    // \\.\C:\... names the file that \\?\C:\... does; a device or pipe keeps its name.
    const std::u16string_view rest = full.substr(4);
    return startsWithDrive(rest) ? u"\\\\?\\" + std::u16string(rest) : std::u16string(typed);
  }
  if (full.starts_with(u"\\\\")) return u"\\\\?\\UNC\\" + std::u16string(full.substr(2));
  return u"\\\\?\\" + std::u16string(full);
}

std::size_t longestNamePart(std::string_view name) {
  // A prefix and a drive are no parts: in C:name the part is name.
  if (name.size() >= 4 && isSeparator(name[0]) && isSeparator(name[1]) && (name[2] == '?' || name[2] == '.') &&
      isSeparator(name[3])) {
    name.remove_prefix(4);
  }
  if (startsWithDrive(name)) name.remove_prefix(2);
  std::size_t longest = 0;
  while (!name.empty()) {
    const auto end = std::find_if(name.begin(), name.end(), isSeparator);
    const auto length = static_cast<std::size_t>(end - name.begin());
    longest = std::max(longest, utf16Length(name.substr(0, length)));
    name.remove_prefix(std::min(length + 1, name.size()));
  }
  return longest;
}

std::u16string unitsToWrite(ConsoleCarry& carry, std::string_view data) {
  std::string text = std::move(carry.unwrittenStart);
  carry.unwrittenStart.clear();
  text.append(data);
  std::u16string units;
  std::string_view rest = text;
  while (!rest.empty()) {
    rest.remove_prefix(appendUtf16(rest, units));
    if (rest.empty()) break;
    if (rest.size() < 4 && endsInPartialSequence(rest)) {
      carry.unwrittenStart = rest;
      break;
    }
    units.push_back(u'\xFFFD');  // a byte that is no text: shown as the replacement character
    rest.remove_prefix(1);
  }
  return units;
}

}  // namespace pelkavorsin::sys
