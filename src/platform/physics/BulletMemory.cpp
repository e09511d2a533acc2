// The simulation library's memory allocator for the whole process (every physics world):
// free lists by size class, installed by a static initialiser.
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace ts {

// The simulation library's memory through free lists by size class, installed before anything
// of it is made: a collider that joins the simulation again (static geometry that starts to
// move is registered anew as moving geometry) gets back the blocks it gave up a moment
// before, so that a steady battle frame never reaches the heap. Blocks past the largest class
// come from the heap and go back to it.
namespace pool {
constexpr std::uint32_t kMagic = 0x7470a11c;
constexpr int kClasses = 15;  // 64 bytes to 1 MiB, powers of two
constexpr std::uint32_t kLarge = 255;

struct alignas(16) Header {
    std::uint32_t magic;
    std::uint32_t cls;
    void* raw;
};
// A free block's first bytes hold the next free block. They are read and written as bytes:
// they may be the very bytes a header stood in a moment before, and a typed store there would
// let the compiler move the header's last read after it (the class index then read a piece of
// the pointer).
void* nextOf(void* block) {
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}
void setNext(void* block, void* next) { std::memcpy(block, &next, sizeof next); }

std::mutex& lock() {
    static std::mutex m;
    return m;
}
void* freeLists[kClasses] = {};

int classOf(std::size_t bytes) {
    std::size_t c = 64;
    for (int i = 0; i < kClasses; ++i, c <<= 1)
        if (bytes <= c) return i;
    return -1;
}

void* allocAligned(std::size_t size, int alignment) {
    const std::size_t align = std::max<std::size_t>(static_cast<std::size_t>(alignment), alignof(Header));
    const std::size_t bytes = size + align + sizeof(Header);
    const int cls = classOf(bytes);
    void* raw = nullptr;
    if (cls >= 0) {
        std::lock_guard<std::mutex> g(lock());
        if (void* b = freeLists[cls]) {
            freeLists[cls] = nextOf(b);
            raw = b;
        }
    }
    if (!raw) raw = std::malloc(cls >= 0 ? std::size_t{64} << cls : bytes);
    if (!raw) return nullptr;
    auto base = reinterpret_cast<std::uintptr_t>(raw) + sizeof(Header);
    base = (base + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
    Header* h = reinterpret_cast<Header*>(base) - 1;
    h->magic = kMagic;
    h->cls = cls >= 0 ? static_cast<std::uint32_t>(cls) : kLarge;
    h->raw = raw;
    return reinterpret_cast<void*>(base);
}

void freeAligned(void* p) {
    if (!p) return;
    Header* h = static_cast<Header*>(p) - 1;
    if (h->magic != kMagic) return;  // not ours (made before the pool): left alone
    h->magic = 0;
    void* const raw = h->raw;
    const std::uint32_t cls = h->cls;
    if (cls == kLarge) {
        std::free(raw);
        return;
    }
    std::lock_guard<std::mutex> g(lock());
    setNext(raw, freeLists[cls]);
    freeLists[cls] = raw;
}

void* alloc(std::size_t size) { return allocAligned(size, 16); }

[[maybe_unused]] const bool installed = [] {
    btAlignedAllocSetCustomAligned(&allocAligned, &freeAligned);
    btAlignedAllocSetCustom(&alloc, &freeAligned);
    return true;
}();
}  // namespace pool

}  // namespace ts
