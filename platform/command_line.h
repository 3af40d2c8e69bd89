// Splitting a raw command line into words, by the rules of the Windows console the program was
// made for. The Windows build takes its arguments this way; on POSIX the shell has split them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelkavorsin::sys {

// Splits line into words, the program's name first. Blanks and tabs separate words; a stretch in
// double quotes may hold blanks and may stand inside a word, and the quotes are dropped; a pair
// of quotes with nothing between them is an empty word that counts; a quote left open runs to the
// end of the line; a backslash directly before a double quote gives a literal double quote, and
// every other backslash stays as it is. Wildcards (* and ?) are never expanded.
std::vector<std::string> splitCommandLine(std::string_view line);

}  // namespace pelkavorsin::sys
