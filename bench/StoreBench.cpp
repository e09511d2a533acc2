// What one stored-setting write costs on the SQLite store (a durable commit on a real file in
// a temporary folder), beside a read, which never leaves memory.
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

}  // namespace
