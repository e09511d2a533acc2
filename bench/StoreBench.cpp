// What one stored-setting write costs on the SQLite store (a durable commit on a real file in
// a temporary folder), beside a read, which never leaves memory; what a frame pays for the
// store when nothing is written (the once-a-second look at whether the file is still there);
// opening the store (telling it is the game's, the lock, the checks); and a log-file line.
#include "platform/core/LogFile.h"
#include "platform/core/SqliteSettingsStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

struct BenchStore {
    std::filesystem::path folder;
    std::unique_ptr<ts::SqliteSettingsStore> store;
    BenchStore() {
        std::string templ = (std::filesystem::temp_directory_path() / "ts-store-bench-XXXXXX").string();
        folder = mkdtemp(templ.data());
        store = std::make_unique<ts::SqliteSettingsStore>(folder / "settings.db", [](const std::string&) {});
        for (int i = 0; i < 20; ++i) store->setInt("key" + std::to_string(i), i);  // a game-sized store
    }
    ~BenchStore() {
        store.reset();
        std::filesystem::remove_all(folder);
    }
};

void BM_StoreWrite(benchmark::State& state) {
    BenchStore b;
    const std::string key = "Coins";
    int value = 0;
    for (auto _ : state) b.store->setInt(key, ++value);  // a new value each time: never skipped
    if (b.store->pendingWrites() != 0) state.SkipWithError("writes did not reach the disk");
}
// The cost is the wait for the disk, so wall time is the figure that matters.
BENCHMARK(BM_StoreWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StoreWriteUnchanged(benchmark::State& state) {
    BenchStore b;
    const std::string key = "Coins";
    b.store->setInt(key, 7);
    for (auto _ : state) b.store->setInt(key, 7);
}
BENCHMARK(BM_StoreWriteUnchanged)->Unit(benchmark::kNanosecond);

void BM_StoreRead(benchmark::State& state) {
    BenchStore b;
    const std::string key = "key7";
    for (auto _ : state) benchmark::DoNotOptimize(b.store->getInt(key));
}
BENCHMARK(BM_StoreRead)->Unit(benchmark::kNanosecond);

// The store's share of a frame that writes nothing: World::frame calls flushPending.
void BM_StoreIdleFrame(benchmark::State& state) {
    BenchStore b;
    for (auto _ : state) b.store->flushPending();
}
BENCHMARK(BM_StoreIdleFrame)->Unit(benchmark::kNanosecond);

// The same with a look at the file on every call (the look itself: one stat).
void BM_StoreIdentityCheck(benchmark::State& state) {
    BenchStore b;
    b.store->setRetryInterval(std::chrono::milliseconds(0));
    for (auto _ : state) b.store->flushPending();
}
BENCHMARK(BM_StoreIdentityCheck)->Unit(benchmark::kNanosecond);

// Opening a game-sized store and closing it again, as every run of the game does once.
void BM_StoreOpen(benchmark::State& state) {
    BenchStore b;
    std::filesystem::path file = b.store->file();
    b.store.reset();
    for (auto _ : state) ts::SqliteSettingsStore store(file, [](const std::string&) {});
}
BENCHMARK(BM_StoreOpen)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One line to the log file (free mode writes one a frame).
void BM_LogFileLine(benchmark::State& state) {
    std::string templ = (std::filesystem::temp_directory_path() / "ts-log-bench-XXXXXX").string();
    std::filesystem::path folder = mkdtemp(templ.data());
    {
        ts::LogFile file(folder / "treadstorm.log");
        const std::string line = "Free modeeeeeeeeeeee1";
        for (auto _ : state) file.write(line);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LogFileLine)->Unit(benchmark::kNanosecond);

}  // namespace
