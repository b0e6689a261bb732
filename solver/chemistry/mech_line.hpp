// Splitting a mechanism line into words: blank-separated, with a value in
// slashes kept with the name before it (O /16.0/ and O/ 16.0/ are one word).
#pragma once
#include <span>
#include <string>

namespace chem {

// Words of the first `ilen` characters of `line` (tabs there become blanks;
// "!" starts a comment), each cut to `wordlen`.  A value whose closing slash
// is missing takes the rest of the line.
void MECH_LINE(std::string& line, std::span<std::string> words, int& nword, int ilen, int wordlen);

}  // namespace chem
