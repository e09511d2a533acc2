// JobSystem: the pool's threads, the hand-over of one loop to them (a generation counter and
// an open flag, chunks claimed from an atomic counter), short spins before sleeping on either
// side, and the caller's wait for the last chunk.
#include "platform/core/JobSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace ts {

namespace {
thread_local bool tInsideLoop = false;

// Spins before a worker sleeps: long enough to catch the next loop of the same frame.
constexpr int kWorkerSpins = 20000;

int clampThreads(long n) { return static_cast<int>(std::clamp<long>(n, 1, JobSystem::kMaxThreads)); }

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}
}  // namespace

JobSystem& JobSystem::instance() {
    static JobSystem pool;
    return pool;
}

JobSystem::JobSystem() : threads_(defaultThreadCount()) {}

JobSystem::~JobSystem() { stopWorkers(); }

int JobSystem::defaultThreadCount() {
    if (const char* env = std::getenv("TREADSTORM_THREADS"); env && *env) {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(env, &end, 10);
        if (errno == 0 && end && *end == '\0' && n >= 1 && n <= kMaxThreads) return static_cast<int>(n);
        std::fprintf(stderr,
                     "treadstorm: TREADSTORM_THREADS: '%s' is not a thread count from 1 to %d; using the machine's\n",
                     env, kMaxThreads);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return clampThreads(std::min<long>(cores ? static_cast<long>(cores) : 1, kDefaultMaxThreads));
}

bool JobSystem::insideLoop() { return tInsideLoop; }

void JobSystem::setThreadCount(int n) {
    if (insideLoop()) return;  // a loop's body cannot resize the pool running it
    std::lock_guard<std::mutex> run(runMutex_);
    const int want = clampThreads(n);
    if (want == threads_) return;
    stopWorkers();
    threads_ = want;
}

void JobSystem::startWorkers() {
    if (static_cast<int>(workers_.size()) == threads_ - 1) return;
    stopWorkers();
    stopping_.store(false);
    workers_.reserve(static_cast<std::size_t>(threads_ - 1));
    for (int i = 1; i < threads_; ++i) workers_.emplace_back([this, i] { workerMain(i); });
}

void JobSystem::stopWorkers() {
    if (workers_.empty()) return;
    {
        std::lock_guard<std::mutex> lk(sleepMutex_);
        stopping_.store(true);
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
    workers_.clear();
}

void JobSystem::run(std::size_t count, std::size_t grain, Call call, void* ctx) {
    std::lock_guard<std::mutex> run(runMutex_);
    startWorkers();
    // No worker reads these now: the last loop closed with none inside.
    call_ = call;
    ctx_ = ctx;
    count_ = count;
    grain_ = grain;
    chunks_ = (count + grain - 1) / grain;
    nextChunk_.store(0, std::memory_order_relaxed);
    doneChunks_.store(0, std::memory_order_relaxed);
    error_ = nullptr;
    errorChunk_ = chunks_;
    open_.store(true);
    generation_.fetch_add(1);
    if (sleepers_.load() > 0) {
        std::lock_guard<std::mutex> lk(sleepMutex_);
        wake_.notify_all();
    }
    tInsideLoop = true;
    drain(0);
    tInsideLoop = false;
    // The last chunks may still be running elsewhere; then no worker may stay inside, so
    // that the next loop can rewrite the fields above.
    for (int spins = 0; doneChunks_.load(std::memory_order_acquire) != chunks_; ++spins)
        if (spins < 4000) relax();
        else std::this_thread::yield();
    open_.store(false);
    for (int spins = 0; busy_.load() != 0; ++spins)
        if (spins < 4000) relax();
        else std::this_thread::yield();
    std::exception_ptr error = error_;
    error_ = nullptr;
    if (error) std::rethrow_exception(error);
}

void JobSystem::drain(int worker) {
    for (;;) {
        const std::size_t chunk = nextChunk_.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= chunks_) return;
        const std::size_t begin = chunk * grain_;
        const std::size_t end = std::min(count_, begin + grain_);
        try {
            call_(ctx_, begin, end, worker);
        } catch (...) {
            std::lock_guard<std::mutex> lk(errorMutex_);
            if (chunk < errorChunk_) {
                errorChunk_ = chunk;
                error_ = std::current_exception();
            }
        }
        doneChunks_.fetch_add(1, std::memory_order_acq_rel);
    }
}

void JobSystem::workerMain(int index) {
    tInsideLoop = true;
    std::uint64_t seen = 0;
    for (;;) {
        // A new generation: spin a while, then sleep until one comes.
        std::uint64_t g = generation_.load();
        for (int spins = 0; g == seen && !stopping_.load(std::memory_order_relaxed) && spins < kWorkerSpins; ++spins) {
            relax();
            g = generation_.load();
        }
        if (g == seen) {
            std::unique_lock<std::mutex> lk(sleepMutex_);
            sleepers_.fetch_add(1);
            wake_.wait(lk, [&] { return stopping_.load() || generation_.load() != seen; });
            sleepers_.fetch_sub(1);
            g = generation_.load();
        }
        if (stopping_.load()) return;
        // Announce first, then look: a caller that closed the loop and saw no one busy has
        // this worker see the loop closed (or a later generation) and leave it alone.
        busy_.fetch_add(1);
        if (open_.load() && generation_.load() == g) drain(index);
        seen = g;
        busy_.fetch_sub(1);
    }
}

}  // namespace ts
