// The plain decisions of the Windows platform layer.
#include "platform/win32_rules.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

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

std::u16string nameForWideCalls(std::u16string_view typed, std::u16string_view full) {
  const bool prefixed = typed.starts_with(u"\\\\?\\") || typed.starts_with(u"\\\\.\\");
  if (prefixed || full.size() < kLongNameFrom) return std::u16string(typed);
  if (full.starts_with(u"\\\\")) return u"\\\\?\\UNC\\" + std::u16string(full.substr(2));
  return u"\\\\?\\" + std::u16string(full);
}

}  // namespace pelkavorsin::sys
