// The plain decisions of the Windows platform layer.
#include "platform/win32_rules.h"

#include <algorithm>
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

}  // namespace pelkavorsin::sys
