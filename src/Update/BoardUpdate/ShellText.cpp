/*
 * Quotes words for a shell: a'b becomes 'a'\''b', since single quotes cannot contain one; an empty
 * word becomes ''.
 */
#include "ShellText.h"

namespace havrek {

std::string shellWord(const std::string &word)
{
    const bool plain = !word.empty() && word.find_first_not_of(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./-+:,=@%") == std::string::npos;
    if (plain)
        return word;
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

} // namespace havrek
