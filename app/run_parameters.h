// The run parameters: the number rule of the command line, the answer rules of the dialogue, and
// the four questions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/copy_request.h"
#include "app/run_end.h"
#include "textfile/text_streams.h"

namespace pelkavorsin {

// Reads a command-line line number: a decimal floating-point number (leading white space, an
// optional sign, digits with an optional point and fraction, an optional exponent), truncated
// toward zero. Text that does not begin with a number gives 0. After an explicit sign, INF and
// NAN (capitals only) are read too. Values beyond the signed 32-bit range saturate; NAN gives 0.
std::int32_t parseLineNumberArgument(std::string_view text);

// The most bytes a dialogue word may have: three to each unit of the longest name
// (sys::kMaxNameLength; WTF-8 takes at most three bytes to a UTF-16 unit, a legacy code page
// fewer). A longer word is refused without reading it to its end, so endless input takes bounded
// memory.
std::size_t maxWordBytes();

// Reads one word: skips white space, then takes everything up to the next white space, which
// stays in the input. Returns nothing when it has read a word, else how the run ends:
// Ending::kNameTooLong as soon as the word exceeds maxBytes (the byte that would exceed it stays in
// the input), Ending::kInputEnded when the input ends before a word begins. The name limit itself
// is the caller's to check, on the name the word gives.
std::optional<Ending> readWord(TextReader& in, std::string& word, std::size_t maxBytes = maxWordBytes());

// Reads the word of a name question as readWord() does. With atStart (nothing of piped answers
// taken yet), a UTF-8 mark that begins the word is dropped, since no real name begins with U+FEFF,
// and takes none of the word's maxWordBytes(); a mark alone is followed to the next word.
std::optional<Ending> readNameWord(TextReader& in, std::string& word, bool atStart);

// Reads one whole number: skips white space, then an optional sign directly followed by decimal
// digits; the first other character stays in the input. Returns nothing when it has read one
// (saturated to 32 bits), else how the run ends: Ending::kNumberNotValid when no digit follows (a
// sign is then taken), Ending::kInputEnded when the input ends before the answer begins.
std::optional<Ending> readWholeNumber(TextReader& in, std::int32_t& value);

// True when the file system could not take the name: longer than the system's limit, or with a
// part longer than it takes (checked before anything is opened where the program decides it).
bool exceedsNameLimits(const std::string& name);

// Asks the four questions on console and reads the answers from in into request. Returns nothing
// when all four were answered, else how the run ends, from the answer that failed (not yet said).
std::optional<Ending> askForRequest(TextReader& in, TextWriter& console, CopyRequest& request);

}  // namespace pelkavorsin
