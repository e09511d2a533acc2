// AutoplayWatch: a service of the world that looks at the store in the physics phase, and
// the log's sink; the trace's hash.
#include "host/AutoplayWatch.h"

#include "common/StoredKeys.h"
#include "host/AutoPlayer.h"

#include "platform/core/World.h"

#include <bit>
#include <ostream>

using namespace ts;

namespace {

// Listens to a world through two callbacks, one on its log and one on a small service that runs in
// the physics phase, and passes on engine errors and non-zero rewards. The trace is separate: it
// folds frames and outcomes into one hash, so the order of its calls matters.
constexpr const char* kEngineError = "Engine error: ";
constexpr std::size_t kErrorsKept = 5;

// Calls `look` in the physics phase, the first after the ad events.
class StoreLook : public Service {
public:
    explicit StoreLook(World&) {}
    void phase(Phase p) override {
        if (p == Phase::Physics && look) look();
    }
    std::function<void()> look;
};

}  // namespace

void AutoplayTrace::frame(const World& world, const GameObject* player, std::size_t enemies) {
    hash_.add(static_cast<std::uint64_t>(world.time().frameCount));
    if (player) {
        Vec3 pos = player->transform().position();
        // The exact bits are hashed, so even the smallest drift in position changes the result.
        hash_.add(std::uint64_t{std::bit_cast<std::uint32_t>(pos.x)});
        hash_.add(std::uint64_t{std::bit_cast<std::uint32_t>(pos.z)});
    }
    hash_.add(std::uint64_t{enemies});
}

void AutoplayTrace::outcome(int kills, int coins) {
    // For example, 3 kills and 120 coins add 3 * 31 + 120 = 213.
    hash_.add(static_cast<std::uint64_t>(kills) * 31 + static_cast<std::uint64_t>(coins));
}

AutoplayWatch::AutoplayWatch(World& world, AutoplayTally& tally, std::ostream* echo, std::function<void(int)> reward)
    : world_(world), tally_(tally), echo_(echo), reward_(std::move(reward)) {
    world_.service<StoreLook>().look = [this] { lookAtTheStore(); };
    world_.log().setSink([this](const std::string& line) { logLine(line); });
}

// Both callbacks capture this, so they must be detached before the object goes.
AutoplayWatch::~AutoplayWatch() {
    world_.log().setSink(nullptr);
    if (auto* look = world_.findService<StoreLook>()) look->look = nullptr;
}

void AutoplayWatch::logLine(const std::string& line) {
    // Matches only at position 0; the same words later in a line do not count.
    if (line.rfind(kEngineError, 0) != 0) return;
    ++tally_.engineErrors;
    if (tally_.firstEngineErrors.size() < kErrorsKept) tally_.firstEngineErrors.push_back(line);
    if (echo_) *echo_ << line << std::endl;
}

void AutoplayWatch::lookAtTheStore() {
    int reward = world_.store().getInt(keys::reward);
    // Repeats in each physics phase while the value stays non-zero, so the receiver must tolerate
    // repeats, as BattlePolicy::rewardSeen does by dropping its flag.
    if (reward != 0 && reward_) reward_(reward);
}
