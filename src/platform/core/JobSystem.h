// JobSystem: a small pool of worker threads that runs one loop over an index range at a time,
// the calling thread taking part. The engine's crowd phases (re-planning, walking, animation,
// the physics boxes) split their per-object work over it. A loop's body must write only what
// belongs to its own indices; then the result is the same whatever the thread count, and
// same-seed runs stay the same on a 2-core machine and on a 15-core one.
//
// Dispatching allocates nothing. After a loop a worker spins for a quarter of a millisecond
// (the next loop of a frame often follows soon), then parks until it is handed another: a pool
// with nothing to do burns no core. A crowd smaller than `serialCrowd()` is not worth the
// hand-over and runs on the caller (`crowdFor`). Each loop (told apart by its body's type and
// its count to a power of two) also keeps score of whether sharing pays, against its own runs
// on the caller alone, timed every so often (and every run while it is left alone): when the
// workers come too late to help - a machine busy with other work puts them aside - or slow each
// other down, that loop is shared with fewer of them, down to the caller alone, and tries one
// more again now and then; so a loop on a loaded machine is not slower than on one thread. None
// of this changes what a loop computes.
//
// The thread count comes from TREADSTORM_THREADS when set (1 runs everything on the caller),
// else from the machine (at most kDefaultMaxThreads).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace ts {

class JobSystem {
public:
    static constexpr int kDefaultMaxThreads = 8;
    static constexpr int kMaxThreads = 64;
    // Below this many objects a crowd's loop runs on the caller (measured: bench/README.md).
    static constexpr std::size_t kDefaultSerialCrowd = 1000;

    // The process's one pool.
    static JobSystem& instance();

    JobSystem();
    ~JobSystem();
    JobSystem(const JobSystem&) = delete;
    JobSystem& operator=(const JobSystem&) = delete;

    // Threads that run a loop, the caller included; clamped to [1, kMaxThreads]. Not from
    // inside a loop.
    void setThreadCount(int n);
    int threadCount() const { return threads_; }
    // The count the pool starts with: TREADSTORM_THREADS, or the machine's cores up to the default cap.
    static int defaultThreadCount();

    // For tests that compare thread counts: every crowd loop shared with every thread,
    // whatever its size and however sharing went before. Off by default.
    void setAlwaysShare(bool on) { alwaysShare_ = on; }
    std::size_t serialCrowd() const { return alwaysShare_ ? 0 : kDefaultSerialCrowd; }

    // Runs body(begin, end, worker) over [0, count) in chunks of at most `grain` indices and
    // returns when all are done. `worker` is in [0, threadCount()): an index for scratch
    // space of the thread that runs the chunk (0 is the caller). Small ranges, a pool of one
    // and loops started inside a loop run on the caller, as one call over the whole range.
    // An exception thrown by a body is rethrown here (the one of the lowest chunk, so that it
    // too does not depend on timing).
    template <class Body> void parallelFor(std::size_t count, std::size_t grain, Body&& body) {
        using B = std::remove_reference_t<Body>;
        if (grain == 0) grain = 1;
        if (threads_ <= 1 || count <= grain || insideLoop()) {
            if (count) body(std::size_t{0}, count, 0);
            return;
        }
        run(
            count, grain, [](void* ctx, std::size_t b, std::size_t e, int w) { (*static_cast<B*>(ctx))(b, e, w); },
            const_cast<void*>(static_cast<const void*>(&body)));
    }

    // parallelFor for a loop serving a crowd of `crowd` objects (agents, colliders,
    // controllers; `count` may differ, as corridor searches do): on the caller, as one call,
    // while the crowd is smaller than serialCrowd().
    template <class Body> void crowdFor(std::size_t crowd, std::size_t count, std::size_t grain, Body&& body) {
        if (crowd < serialCrowd()) {
            if (count) body(std::size_t{0}, count, 0);
            return;
        }
        parallelFor(count, grain, std::forward<Body>(body));
    }

    // True on a pool thread, or on the caller while its loop runs.
    static bool insideLoop();

    // Loops handed to workers and loops that, handed over, finished later than the caller
    // alone would have (for benchmarks).
    struct Tally {
        std::uint64_t shared = 0, lost = 0;
    };
    Tally tally() const { return tally_; }

private:
    using Call = void (*)(void* ctx, std::size_t begin, std::size_t end, int worker);

    // One loop's record: how many workers it is shared with now, and what an index of it
    // costs on the caller alone, timed now and then by running it so.
    struct Site {
        Call call = nullptr;
        int sizeClass = 0;  // the loop's count to a power of two: a crowd of 1,000 and one of 20,000 pay differently
        int helpers = 0;
        int wins = 0;
        int runs = 0;
        int probeEvery = 0;         // runs between tries of one helper while left alone
        double alonePerIndex = -1;  // seconds; below 0 until first timed
    };
    static constexpr std::size_t kSites = 128;

    // One worker's mailbox, on a cache line of its own: the loop it is asked to help with,
    // and where it parks (a mutex and condition variable, touched only around a nap).
    struct alignas(64) Mailbox {
        std::atomic<std::uint64_t> ticket{0};
        std::atomic<bool> parked{false};
        std::mutex mutex;
        std::condition_variable wake;
        // Hands the worker a ticket, waking it if it parked.
        void post(std::uint64_t t);
    };

    void run(std::size_t count, std::size_t grain, Call call, void* ctx);
    Site& siteOf(Call call, std::size_t count);
    void startWorkers();
    void stopWorkers();
    void workerMain(int index);
    // Claims and runs chunks until none are left; returns how many it ran.
    std::size_t drain(int worker);

    int threads_ = 1;
    bool alwaysShare_ = false;
    std::vector<std::thread> workers_;
    std::unique_ptr<Mailbox[]> mail_;  // one per worker, index 1..threads_-1
    std::array<Site, kSites> sites_{};
    std::size_t siteCount_ = 0;
    Tally tally_;

    // The loop being run; written by the caller before the generation moves on, read by a
    // worker only after it saw that generation with the loop open.
    Call call_ = nullptr;
    void* ctx_ = nullptr;
    std::size_t count_ = 0;
    std::size_t grain_ = 1;
    std::size_t chunks_ = 0;
    std::atomic<std::size_t> nextChunk_{0};
    std::atomic<std::size_t> doneChunks_{0};
    std::mutex errorMutex_;
    std::exception_ptr error_;
    std::size_t errorChunk_ = 0;

    std::atomic<std::uint64_t> generation_{0};  // one step per loop
    std::atomic<bool> open_{false};             // the current generation's loop takes workers
    std::atomic<int> busy_{0};                  // workers looking at or working on a loop
    std::atomic<bool> stopping_{false};
    std::mutex runMutex_;  // one loop at a time from any thread
};

}  // namespace ts
