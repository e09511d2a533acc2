// JobSystem: the pool's threads, the hand-over of one loop to them (a ticket in each worker's
// mailbox, chunks claimed from an atomic counter), the workers' short spin before they park,
// the caller's wait for the last chunk, and each loop's score of whether sharing paid.
#include "platform/core/JobSystem.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace ts {

namespace {
thread_local bool tInsideLoop = false;

using Clock = std::chrono::steady_clock;

// How long a worker spins for the next loop before it parks: about the gap between the crowd
// loops of one frame (the scripts' phase of a 1,000-enemy battle lies between physics and
// navigation). Parked between them, a worker woke too late for a loop of a 1,000-enemy frame to
// gain from it. Only a loop that shares keeps workers spinning: a small crowd wakes none.
constexpr auto kWorkerSpin = std::chrono::microseconds(250);
// A loop that did not pay shares with one worker fewer; one shared with fewer than all gets
// one more back after this many loops that paid. (Halving on a loss gave up too much of a big
// crowd's loops, where one worker put aside now and then still leaves sharing well ahead.)
constexpr int kGrowAfter = 4;
// Every this many runs a loop runs on the caller alone, timed: the yardstick of sharing. A
// loop left to the caller alone tries one helper again as often, and half as often after
// each try that did not pay, down to once in kProbeAtMost runs.
constexpr int kTimeAloneEvery = 32;
constexpr int kProbeAtMost = 1024;
// Sharing pays when it takes at most this part of the caller's time alone: what the timing
// cannot see (the workers' spin taking a core from another thread) needs a margin.
constexpr double kWorthIt = 0.85;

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
    siteCount_ = 0;  // the scores were for another pool
}

void JobSystem::startWorkers() {
    if (static_cast<int>(workers_.size()) == threads_ - 1) return;
    stopWorkers();
    stopping_.store(false);
    mail_ = std::make_unique<Mailbox[]>(static_cast<std::size_t>(threads_));
    workers_.reserve(static_cast<std::size_t>(threads_ - 1));
    for (int i = 1; i < threads_; ++i) workers_.emplace_back([this, i] { workerMain(i); });
}

void JobSystem::stopWorkers() {
    if (workers_.empty()) return;
    stopping_.store(true);
    for (int i = 1; i < threads_; ++i) {
        Mailbox& m = mail_[static_cast<std::size_t>(i)];
        m.post(m.ticket.load() + 1);
    }
    for (auto& t : workers_) t.join();
    workers_.clear();
    mail_.reset();
}

void JobSystem::Mailbox::post(std::uint64_t t) {
    ticket.store(t);
    if (parked.load()) {
        std::lock_guard<std::mutex> lk(mutex);
        wake.notify_one();
    }
}

JobSystem::Site& JobSystem::siteOf(Call call, std::size_t count) {
    const int sizeClass = static_cast<int>(std::bit_width(count));
    for (std::size_t i = 0; i < siteCount_; ++i)
        if (sites_[i].call == call && sites_[i].sizeClass == sizeClass) return sites_[i];
    if (siteCount_ < kSites) {
        sites_[siteCount_] = Site{call, sizeClass, threads_ - 1, 0, 0, kTimeAloneEvery, -1};
        return sites_[siteCount_++];
    }
    // More loops than records (never in the engine): the last record serves the rest.
    return sites_[kSites - 1];
}

void JobSystem::run(std::size_t count, std::size_t grain, Call call, void* ctx) {
    std::lock_guard<std::mutex> run(runMutex_);
    startWorkers();
    Site& site = siteOf(call, count);
    int helpers = alwaysShare_ ? threads_ - 1 : site.helpers;
    bool probe = false, timeAlone = false;
    if (site.probeEvery == 0) site.probeEvery = kTimeAloneEvery;
    const int every = site.helpers == 0 ? site.probeEvery : kTimeAloneEvery;
    if (!alwaysShare_ && (site.alonePerIndex < 0 || ++site.runs >= every)) {
        site.runs = 0;
        if (site.alonePerIndex >= 0 && site.helpers == 0) {
            helpers = 1;  // left alone a while: try one helper
            probe = true;
        } else {
            helpers = 0;
            timeAlone = true;
        }
    }
    // A loop left to the caller alone is timed at every run, so that its yardstick is the
    // cost of now, not of the run that put it aside: a crowd's data grows colder as its
    // objects spread, and a loop measured on fresh data would never be shared again.
    if (!alwaysShare_ && helpers == 0) timeAlone = true;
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
    const auto begin = Clock::now();  // waking the helpers counts against sharing
    if (helpers > 0) {
        open_.store(true);
        const std::uint64_t g = generation_.fetch_add(1) + 1;
        for (int i = 1; i <= helpers; ++i) mail_[static_cast<std::size_t>(i)].post(g);
    }
    const auto ownBegin = Clock::now();
    tInsideLoop = true;
    drain(0);
    tInsideLoop = false;
    const auto ownEnd = Clock::now();
    if (timeAlone) {
        const double alone = std::chrono::duration<double>(ownEnd - ownBegin).count() / static_cast<double>(count);
        site.alonePerIndex = site.alonePerIndex < 0 ? alone : 0.5 * (site.alonePerIndex + alone);
    }
    if (helpers > 0) {
        // The last chunks may still be running elsewhere; then no worker may stay inside, so
        // that the next loop can rewrite the fields above.
        for (int spins = 0; doneChunks_.load(std::memory_order_acquire) != chunks_; ++spins)
            if (spins < 4000) relax();
            else std::this_thread::yield();
        open_.store(false);
        for (int spins = 0; busy_.load() != 0; ++spins)
            if (spins < 4000) relax();
            else std::this_thread::yield();
        // Did sharing pay, against this loop's time on the caller alone?
        const double all = std::chrono::duration<double>(Clock::now() - begin).count();
        const bool lost = site.alonePerIndex >= 0 && all > kWorthIt * site.alonePerIndex * static_cast<double>(count);
        ++tally_.shared;
        if (lost) ++tally_.lost;
        if (!alwaysShare_) {
            if (lost) {
                site.helpers = probe ? 0 : helpers - 1;
                site.wins = 0;
                if (probe) site.probeEvery = std::min(2 * site.probeEvery, kProbeAtMost);
            } else if (probe) {
                site.helpers = 1;
                site.wins = 0;
                site.probeEvery = kTimeAloneEvery;
            } else if (site.helpers < threads_ - 1 && ++site.wins >= kGrowAfter) {
                ++site.helpers;
                site.wins = 0;
            }
        }
    }
    std::exception_ptr error = error_;
    error_ = nullptr;
    if (error) std::rethrow_exception(error);
}

std::size_t JobSystem::drain(int worker) {
    std::size_t ran = 0;
    for (;;) {
        const std::size_t chunk = nextChunk_.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= chunks_) return ran;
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
        ++ran;
        doneChunks_.fetch_add(1, std::memory_order_acq_rel);
    }
}

void JobSystem::workerMain(int index) {
    tInsideLoop = true;
    Mailbox& m = mail_[static_cast<std::size_t>(index)];
    std::uint64_t seen = 0;  // a fresh mailbox; tickets start at 1
    for (;;) {
        // Spin a little for the next ticket, then park until one comes.
        std::uint64_t t = m.ticket.load();
        if (t == seen) {
            const auto until = Clock::now() + kWorkerSpin;
            for (int spins = 0; (t = m.ticket.load(std::memory_order_acquire)) == seen; ++spins) {
                relax();
                if ((spins & 63) == 63 && Clock::now() >= until) break;
            }
        }
        if (t == seen) {
            // Announce the nap before the last look: a caller that posts a ticket after this
            // sees `parked` and wakes the worker; one that posted it before is seen here.
            std::unique_lock<std::mutex> lk(m.mutex);
            m.parked.store(true);
            m.wake.wait(lk, [&] { return (t = m.ticket.load()) != seen; });
            m.parked.store(false);
        }
        seen = t;
        if (stopping_.load()) return;
        // Announce first, then look: a caller that closed the loop and saw no one busy has
        // this worker see the loop closed (or a later generation) and leave it alone.
        busy_.fetch_add(1);
        if (open_.load() && generation_.load() == t) drain(index);
        busy_.fetch_sub(1);
    }
}

}  // namespace ts
