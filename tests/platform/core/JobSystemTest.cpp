// The job system: a loop covers every index once whatever the counts, chunk sizes and thread
// counts; chunks name a worker within the pool; small loops, pools of one and loops inside
// loops stay on the caller; a body's exception comes back to the caller (the lowest chunk's);
// the thread count is clamped; TREADSTORM_THREADS sets the default and a bad value is refused; a
// small crowd stays on the caller.
#include "platform/core/JobSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ts {
namespace {

class JobSystemTest : public ::testing::Test {
protected:
    void TearDown() override { JobSystem::instance().setThreadCount(JobSystem::defaultThreadCount()); }
};

struct LoopCase {
    int threads;
    std::size_t count, grain;
};
void PrintTo(const LoopCase& c, std::ostream* os) {
    *os << c.threads << " threads, " << c.count << " indices in chunks of " << c.grain;
}

class JobSystemLoops : public JobSystemTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(JobSystemLoops, EveryIndexRunsOnceOnAWorkerOfThePool) {
    const LoopCase& c = GetParam();
    JobSystem& js = JobSystem::instance();
    js.setThreadCount(c.threads);
    ASSERT_EQ(js.threadCount(), c.threads);
    std::vector<std::atomic<int>> hits(c.count);
    std::atomic<int> badWorker{0}, badChunk{0};
    for (int round = 0; round < 3; ++round) {  // the pool is reused loop after loop
        js.parallelFor(c.count, c.grain, [&](std::size_t b, std::size_t e, int w) {
            if (w < 0 || w >= c.threads) ++badWorker;
            // A pool of one takes the whole range in one call.
            const std::size_t most = c.threads == 1 ? c.count : c.grain;
            if (e <= b || e - b > most || e > c.count) ++badChunk;
            for (std::size_t i = b; i < e; ++i) ++hits[i];
        });
    }
    for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(hits[i].load(), 3) << "index " << i;
    EXPECT_EQ(badWorker.load(), 0);
    EXPECT_EQ(badChunk.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, JobSystemLoops,
                         ::testing::Values(LoopCase{1, 1000, 7}, LoopCase{2, 0, 4}, LoopCase{2, 1, 4},
                                           LoopCase{2, 4, 4}, LoopCase{2, 5, 4}, LoopCase{3, 1000, 1},
                                           LoopCase{4, 10007, 64}, LoopCase{8, 777, 100}));

TEST_F(JobSystemTest, SmallLoopsPoolsOfOneAndInnerLoopsRunOnTheCaller) {
    JobSystem& js = JobSystem::instance();
    const std::thread::id caller = std::this_thread::get_id();
    auto onCaller = [&](std::size_t count, std::size_t grain) {
        bool all = true;
        js.parallelFor(count, grain, [&](std::size_t, std::size_t, int w) {
            all = all && w == 0 && std::this_thread::get_id() == caller;
        });
        return all;
    };
    js.setThreadCount(4);
    EXPECT_TRUE(onCaller(16, 16));  // one chunk
    js.setThreadCount(1);
    EXPECT_TRUE(onCaller(1000, 1));

    // A loop started inside a loop runs where it was started, on that thread alone.
    js.setThreadCount(4);
    std::atomic<int> mixed{0}, inner{0};
    js.parallelFor(8, 1, [&](std::size_t, std::size_t, int) {
        const std::thread::id here = std::this_thread::get_id();
        EXPECT_TRUE(JobSystem::insideLoop());
        js.parallelFor(100, 1, [&](std::size_t b, std::size_t e, int w) {
            if (std::this_thread::get_id() != here || w != 0) ++mixed;
            inner += static_cast<int>(e - b);
        });
    });
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_EQ(inner.load(), 800);
    EXPECT_FALSE(JobSystem::insideLoop());
}

// A crowd smaller than the serial threshold is not worth the hand-over: one call on the caller,
// whatever the loop's count; from the threshold on (or with every loop shared, as the tests
// that compare thread counts ask) it is split into chunks like any loop.
TEST_F(JobSystemTest, ASmallCrowdStaysOnTheCallerAndALargeOneIsShared) {
    JobSystem& js = JobSystem::instance();
    js.setThreadCount(4);
    const std::size_t small = JobSystem::kDefaultSerialCrowd - 1, large = JobSystem::kDefaultSerialCrowd;
    struct Case {
        std::size_t crowd;
        bool alwaysShare;
        bool oneCall;
    };
    for (const Case& c : {Case{small, false, true}, Case{large, false, false}, Case{small, true, false}}) {
        js.setAlwaysShare(c.alwaysShare);
        std::atomic<int> calls{0}, covered{0}, offCaller{0};
        const std::thread::id caller = std::this_thread::get_id();
        js.crowdFor(c.crowd, 2000, 100, [&](std::size_t b, std::size_t e, int w) {
            ++calls;
            covered += static_cast<int>(e - b);
            if (w != 0 || std::this_thread::get_id() != caller) ++offCaller;
        });
        EXPECT_EQ(covered.load(), 2000) << c.crowd;
        if (c.oneCall) {
            EXPECT_EQ(calls.load(), 1) << c.crowd;
            EXPECT_EQ(offCaller.load(), 0) << c.crowd;
        } else {
            EXPECT_EQ(calls.load(), 20) << c.crowd << (c.alwaysShare ? ", every loop shared" : "");
        }
    }
    js.setAlwaysShare(false);
}

TEST_F(JobSystemTest, ABodysExceptionReachesTheCallerAndThePoolGoesOn) {
    JobSystem& js = JobSystem::instance();
    js.setThreadCount(4);
    try {
        js.parallelFor(64, 1, [&](std::size_t b, std::size_t, int) {
            if (b == 40 || b == 9 || b == 63) throw std::runtime_error("chunk " + std::to_string(b));
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "chunk 9");  // the lowest, however the chunks were shared out
    }
    std::atomic<int> n{0};
    js.parallelFor(100, 3, [&](std::size_t b, std::size_t e, int) { n += static_cast<int>(e - b); });
    EXPECT_EQ(n.load(), 100);
}

TEST_F(JobSystemTest, ThreadCountsAreClamped) {
    JobSystem& js = JobSystem::instance();
    js.setThreadCount(0);
    EXPECT_EQ(js.threadCount(), 1);
    js.setThreadCount(-5);
    EXPECT_EQ(js.threadCount(), 1);
    js.setThreadCount(1000);
    EXPECT_EQ(js.threadCount(), JobSystem::kMaxThreads);
}

TEST_F(JobSystemTest, TheEnvironmentSetsTheDefaultAndABadValueIsRefused) {
    const char* before = std::getenv("TREADSTORM_THREADS");
    const std::string saved = before ? before : "";
    struct EnvCase {
        const char* value;
        int expected;  // 0: the machine's default
    };
    const unsigned cores = std::thread::hardware_concurrency();
    const int machine = std::max(1, std::min<int>(cores ? static_cast<int>(cores) : 1, JobSystem::kDefaultMaxThreads));
    for (const EnvCase& c : {EnvCase{"3", 3}, EnvCase{"1", 1}, EnvCase{"64", 64}, EnvCase{"0", 0}, EnvCase{"65", 0},
                             EnvCase{"-2", 0}, EnvCase{"four", 0}, EnvCase{"4x", 0}, EnvCase{"", 0}}) {
        setenv("TREADSTORM_THREADS", c.value, 1);
        testing::internal::CaptureStderr();
        const int got = JobSystem::defaultThreadCount();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, c.expected ? c.expected : machine) << "'" << c.value << "'";
        // A value that is there but no count says so; an empty one is as good as none.
        const bool refused = c.expected == 0 && *c.value;
        EXPECT_EQ(err.find("is not a thread count") != std::string::npos, refused) << "'" << c.value << "': " << err;
    }
    if (before) setenv("TREADSTORM_THREADS", saved.c_str(), 1);
    else unsetenv("TREADSTORM_THREADS");
}

}  // namespace
}  // namespace ts
