// LogLines: the lines of a world's log that tests look for, the engine errors first of all.
#pragma once

#include "platform/core/Log.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ts::test {

// The lines (since `mark`, an index from Log::size()) that begin with `prefix`, in order.
inline std::vector<std::string> linesStartingWith(const Log& log, const std::string& prefix, std::size_t mark = 0) {
    std::vector<std::string> out;
    for (std::string& line : log.since(mark))
        if (line.rfind(prefix, 0) == 0) out.push_back(std::move(line));
    return out;
}

// The frame loop's "Engine error: PATH#Type step: what" lines.
inline std::vector<std::string> engineErrors(const Log& log, std::size_t mark = 0) {
    return linesStartingWith(log, "Engine error: ", mark);
}

}  // namespace ts::test
