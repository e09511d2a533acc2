// Misuse of an engine reference or array (an empty reference, an index past the end) throws
// EngineError. The frame loop catches it around each callback, delayed call and message,
// logs one "Engine error: " line naming object, component and step, and carries on.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace ts {

class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void throwEngineError(const std::string& what);

// Bounds-checked element access, the way game code indexes its scene arrays.
template <class V> auto& at(V& v, long long i) {
    if (i < 0 || static_cast<std::size_t>(i) >= v.size())
        throwEngineError("index " + std::to_string(i) + " is outside an array of " + std::to_string(v.size()));
    return v[static_cast<std::size_t>(i)];
}

}  // namespace ts
