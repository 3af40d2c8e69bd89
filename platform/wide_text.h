// Windows names are UTF-16; the program carries them as WTF-8: UTF-8 that may also hold an
// unpaired surrogate (which NTFS allows in a name) as its three-byte form, so every UTF-16 name
// goes through the program and back unchanged. Plain C++, so the tests check it on any system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelkavorsin::sys {

// Appends the UTF-16 form of as much of text as is WTF-8 to out, and returns the bytes taken:
// text.size() when all of it is. A surrogate pair spelt as two three-byte surrogates is not WTF-8.
std::size_t appendUtf16(std::string_view text, std::u16string& out);

// True when text ends in the first bytes of a sequence that more bytes could complete.
bool endsInPartialSequence(std::string_view text);

// The WTF-8 form of UTF-16 text: pairs as four bytes, unpaired surrogates as three.
std::string wtf8FromUtf16(std::u16string_view text);

// True when text is UTF-8 (WTF-8 without unpaired surrogates).
bool isUtf8(std::string_view text);

// The UTF-16 code units that the WTF-8 text stands for, as Windows counts a name's length. Each
// byte counts on its own: the first byte of a four-byte sequence 2, a continuation byte (80-BF)
// 0, any other byte 1; so a text's count is the sum of its bytes' counts, exact for WTF-8.
std::size_t utf16Length(std::string_view text);

}  // namespace pelkavorsin::sys
