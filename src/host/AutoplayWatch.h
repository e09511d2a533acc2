// AutoplayWatch: what the automated player observes beside its decisions - the engine errors
// its world's log writes (counted in the tally, the first few kept, echoed where asked), and
// the store between the ad network's events and the game's own step, where a video's reward
// lands before whoever asked for the video takes it. AutoplayTrace: every battle frame the
// player saw and every outcome, hashed - same seed, same hash.
#pragma once

#include "platform/core/Fnv1a.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace ts {
class GameObject;
class World;
}  // namespace ts

struct AutoplayTally;

class AutoplayTrace {
public:
    // One battle frame: its number, where the player's vehicle stands (when there is one) and
    // how many enemies are on the field.
    void frame(const ts::World& world, const ts::GameObject* player, std::size_t enemies);
    // One battle's outcome, as credited.
    void outcome(int kills, int coins);
    std::uint64_t value() const { return hash_.value(); }

private:
    ts::Fnv1a hash_;
};

class AutoplayWatch {
public:
    // `reward` hears the stored "reward" value whenever it is not 0, in the physics phase:
    // the first after the ad events, before the game's components step.
    AutoplayWatch(ts::World& world, AutoplayTally& tally, std::ostream* echo, std::function<void(int)> reward);
    ~AutoplayWatch();
    AutoplayWatch(const AutoplayWatch&) = delete;
    AutoplayWatch& operator=(const AutoplayWatch&) = delete;

private:
    void logLine(const std::string& line);
    void lookAtTheStore();

    ts::World& world_;
    AutoplayTally& tally_;
    std::ostream* echo_;
    std::function<void(int)> reward_;
};
