// Text from outside (a line of a file, a command-line value, a stored key) made fit to be
// quoted in a message: every byte that is not part of well-formed UTF-8, and every control
// character, written as \xNN, and a long text cut in the middle, its beginning and end kept
// and the length of what was left out said.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ts {

// At most about `most` bytes of `text` (a cut one gets "... (N bytes left out) ..." and the
// escapes their four bytes each on top).
std::string printable(std::string_view text, std::size_t most = 200);

}  // namespace ts
