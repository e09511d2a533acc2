// JobSystem: a small pool of worker threads that runs one loop over an index range at a time,
// the calling thread taking part. The engine's crowd phases (re-planning, walking, animation,
// the physics boxes) split their per-object work over it. A loop's body must write only what
// belongs to its own indices; then the result is the same whatever the thread count, and
// same-seed runs stay the same on a 2-core machine and on a 15-core one.
//
// Dispatching allocates nothing; after a loop the workers spin a few tens of microseconds (the
// next loop of a frame often follows at once), then sleep. The thread count comes from
// TREADSTORM_THREADS when set (1 runs everything on the caller), else from the machine (at most
// kDefaultMaxThreads).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace ts {

class JobSystem {
public:
    static constexpr int kDefaultMaxThreads = 8;
    static constexpr int kMaxThreads = 64;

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

    // Runs body(begin, end, worker) over [0, count) in chunks of at most `grain` indices and
    // returns when all are done. `worker` is in [0, threadCount()): an index for scratch
    // space of the thread that runs the chunk (0 is the caller). Small ranges, a pool of one
    // and loops started inside a loop run on the caller, as one call over the whole range.
    // An exception thrown by a body is rethrown here (the one of the lowest chunk, so that it
    // too does not depend on timing).
    template <class Body>
    void parallelFor(std::size_t count, std::size_t grain, Body&& body) {
        using B = std::remove_reference_t<Body>;
        if (grain == 0) grain = 1;
        if (threads_ <= 1 || count <= grain || insideLoop()) {
            if (count) body(std::size_t{0}, count, 0);
            return;
        }
        run(count, grain, [](void* ctx, std::size_t b, std::size_t e, int w) { (*static_cast<B*>(ctx))(b, e, w); },
            const_cast<void*>(static_cast<const void*>(&body)));
    }

    // True on a pool thread, or on the caller while its loop runs.
    static bool insideLoop();

private:
    using Call = void (*)(void* ctx, std::size_t begin, std::size_t end, int worker);

    void run(std::size_t count, std::size_t grain, Call call, void* ctx);
    void startWorkers();
    void stopWorkers();
    void workerMain(int index);
    // Claims and runs chunks until none are left.
    void drain(int worker);

    int threads_ = 1;
    std::vector<std::thread> workers_;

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
    // Workers spin a little after a loop (the next one often follows within microseconds),
    // then sleep here.
    std::mutex sleepMutex_;
    std::condition_variable wake_;
    std::atomic<int> sleepers_{0};
    std::mutex runMutex_;  // one loop at a time from any thread
};

}  // namespace ts
