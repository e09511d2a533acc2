// Fnv1a: the 64-bit FNV-1a hash, fed byte by byte. Cheap and stable within a build: the
// navigation's signature of its markers, the automated player's trace of a run. Not for
// anything stored or compared across machines (a value is hashed as it lies in memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ts {

class Fnv1a {
public:
    static constexpr std::uint64_t kOffset = 14695981039346656037ull;
    static constexpr std::uint64_t kPrime = 1099511628211ull;

    void bytes(const void* data, std::size_t n) {
        auto* c = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ c[i]) * kPrime;
    }
    // A plain value's bytes (numbers, vectors and boxes of floats).
    template <class T> void add(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>, "only plain values are hashed by their bytes");
        bytes(&v, sizeof v);
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = kOffset;
};

}  // namespace ts
