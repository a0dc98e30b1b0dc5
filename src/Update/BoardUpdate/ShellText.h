#pragma once
// Shell text for the board built from request fields.

#include <string>

namespace havrek {

// The word as the board's shell must see it: unchanged when it holds only characters a shell
// leaves alone, else in single quotes (so folders cannot add commands or redirections).
std::string shellWord(const std::string &word);

} // namespace havrek
