// Counts the process's heap allocations (malloc and everything built on it: operator new,
// the physics and navigation libraries, the standard containers), for the benchmark that
// proves a steady battle frame allocates nothing. Only the benchmark binary has it.
#pragma once

#include <cstdint>

namespace ts::bench {

// Allocations made so far by any thread.
std::uint64_t allocationCount();

}  // namespace ts::bench
