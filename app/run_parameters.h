// The run parameters: the number rule of the command line, the answer rules of the dialogue, and
// the four questions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/copy_request.h"
#include "textfile/text_streams.h"

namespace pelkavorsin {

// Reads a command-line line number: a decimal floating-point number (leading white space, an
// optional sign, digits with an optional point and fraction, an optional exponent), truncated
// toward zero. Text that does not begin with a number gives 0. After an explicit sign, INF and
// NAN (capitals only) are read too. Values beyond the signed 32-bit range saturate; NAN gives 0.
std::int32_t parseLineNumberArgument(std::string_view text);

enum class AnswerResult { kOk, kEndOfInput, kInvalid, kTooLong };

// The most bytes a dialogue word may have: three to each unit of the longest name
// (sys::kMaxNameLength; WTF-8 takes at most three bytes to a UTF-16 unit, a legacy code page
// fewer). A longer word is refused without reading it to its end, so endless input takes bounded
// memory.
std::size_t maxWordBytes();

// Reads one word: skips white space, then takes everything up to the next white space, which
// stays in the input. kTooLong as soon as the word exceeds maxBytes (the byte that would exceed
// it stays in the input); kEndOfInput when the input ends before a word begins. The name limit
// itself is the caller's to check, on the name the word gives.
AnswerResult readWord(TextReader& in, std::string& word, std::size_t maxBytes = maxWordBytes());

// Reads the word of a name question as readWord() does. With atStart (nothing of piped answers
// taken yet), a UTF-8 mark that begins the word is dropped, since no real name begins with U+FEFF,
// and takes none of the word's maxWordBytes(); a mark alone is followed to the next word.
AnswerResult readNameWord(TextReader& in, std::string& word, bool atStart);

// Reads one whole number: skips white space, then an optional sign directly followed by decimal
// digits; the first other character stays in the input. kInvalid when no digit follows (a sign is
// then taken); kEndOfInput when the input ends before the answer begins. Saturates to 32 bits.
AnswerResult readWholeNumber(TextReader& in, std::int32_t& value);

// Writes the refusal that matches a failed answer (a name too long, a number not valid, the input
// ended) and gives the exit status, kExitRefused.
int refuseAnswer(AnswerResult result, TextWriter& console);

// True when the file system could not take the name: longer than the system's limit, or with a
// part longer than it takes (checked before anything is opened where the program decides it).
bool nameTooLong(const std::string& name);

// Asks the four questions on console and reads the answers from in. Returns the answers, or
// nothing when a question found no valid answer; the refusal message is then written.
std::optional<CopyRequest> askForRequest(TextReader& in, TextWriter& console);

}  // namespace pelkavorsin
