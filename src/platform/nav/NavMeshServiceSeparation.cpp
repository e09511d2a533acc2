// NavMeshService's separation grid: overlapping agents pushed apart through a hashed grid of
// cells, the pushes summed per agent in the order of a single pass, so that any thread count
// gives the same result.
#include "platform/nav/NavMeshServiceImpl.h"

#include <algorithm>
#include <atomic>

namespace ts {

using namespace nav;

// Agent i's contacts with later agents and the push of each (applied to the later one;
// the earlier takes its opposite).
template <class Bucket> void NavMeshService::Impl::findContacts(std::size_t i, const Bucket& bucket) {
    contactCount[i] = 0;
    if (!moves[i].active) return;
    const Spot& si = spots[i];
    Contact* out = contacts.data() + i * kMaxNeighbours;
    const float ri = si.radius;
    int looked = 0;
    for (int dz = -1; dz <= 1 && looked < kMaxNeighbours; ++dz)
        for (int dx = -1; dx <= 1 && looked < kMaxNeighbours; ++dx) {
            const int cx = si.cx + dx, cz = si.cz + dz;
            for (int j = bucketHead[bucket(cx, cz)]; j >= 0 && looked < kMaxNeighbours;) {
                const std::size_t uj = static_cast<std::size_t>(j);
                // A chain runs from the latest agent down, so the pairs with j > i
                // come first: stopping here keeps a crowded cell linear.
                if (uj <= i) break;
                const Spot& sj = spots[uj];
                j = sj.next;
                if (sj.cx != cx || sj.cz != cz) continue;
                ++looked;
                // One above the other (a bridge and the ground under it) is no contact.
                if (std::abs(sj.y - si.y) > std::max(si.height, sj.height)) continue;
                const float reach = ri + sj.radius;
                Vec3 d(sj.x - si.x, 0, sj.z - si.z);
                const float dist = flatLength(d);
                if (dist >= reach) continue;
                // Agents on the same spot part along a direction fixed by their order.
                Vec3 dir = dist > 1e-5f ? d / dist
                                        : Vec3(std::cos(static_cast<float>(i) * 2.39996f), 0,
                                               std::sin(static_cast<float>(i) * 2.39996f));
                out[contactCount[i]++] = {static_cast<int>(uj), dir * ((reach - dist) * 0.25f)};
            }
        }
}

// Pushes overlapping agents apart, closing half the overlap per frame, through a hashed
// grid of cells as wide as the largest agent: linear in the number of agents. Each agent
// looks at up to kMaxNeighbours later agents in its own and the eight cells around; a
// pair's push moves the later agent one way and the earlier the other. The sums are
// taken per agent in the order of a single pass over the agents (the earlier agents'
// pushes first, then its own), so that they come out the same in any thread count.
void NavMeshService::Impl::separate(float cellSize) {
    const std::size_t n = moves.size();
    std::size_t buckets = 16;
    while (buckets < 2 * n) buckets <<= 1;
    const std::size_t mask = buckets - 1;
    bucketHead.assign(buckets, -1);
    spots.resize(n);
    auto bucket = [mask](int x, int z) {
        return static_cast<std::size_t>((static_cast<std::uint32_t>(x) * 73856093u) ^
                                        (static_cast<std::uint32_t>(z) * 19349663u)) &
               mask;
    };
    const float inv = 1.f / cellSize;
    crowdLoop(n, kAgentGrain, [&](std::size_t b, std::size_t e, int) {
        for (std::size_t i = b; i < e; ++i) {
            const Move& m = moves[i];
            if (!m.active) continue;
            Spot& s = spots[i];
            s.cx = static_cast<int>(std::floor(m.from.x * inv));
            s.cz = static_cast<int>(std::floor(m.from.z * inv));
            s.x = m.from.x;
            s.y = m.from.y;
            s.z = m.from.z;
            s.radius = m.radius;
            s.height = m.height;
        }
    });
    for (std::size_t i = 0; i < n; ++i) {
        if (!moves[i].active) continue;
        Spot& s = spots[i];
        std::size_t b = bucket(s.cx, s.cz);
        s.next = bucketHead[b];
        bucketHead[b] = static_cast<int>(i);
    }
    if (contacts.size() < n * kMaxNeighbours) contacts.resize(n * kMaxNeighbours);
    contactCount.resize(n);
    // Each agent's contacts, and how many pushes each agent takes from earlier ones.
    incomingStart.assign(n + 1, 0);
    auto contact = [&](std::size_t i, int k) -> Contact& {
        return contacts[i * kMaxNeighbours + static_cast<std::size_t>(k)];
    };
    crowdLoop(n, kAgentGrain, [&](std::size_t b, std::size_t e, int) {
        for (std::size_t i = b; i < e; ++i) {
            findContacts(i, bucket);
            for (int k = 0; k < contactCount[i]; ++k)
                std::atomic_ref<int>(incomingStart[static_cast<std::size_t>(contact(i, k).other) + 1])
                    .fetch_add(1, std::memory_order_relaxed);
        }
    });
    // Who pushes whom from earlier in the list: each agent's slice of `incoming`, filled in
    // any order, then put in list order by the agent itself.
    for (std::size_t i = 0; i < n; ++i) incomingStart[i + 1] += incomingStart[i];
    incoming.resize(static_cast<std::size_t>(incomingStart[n]));
    bucketNext.assign(n, 0);  // reused as each agent's fill count
    crowdLoop(n, kAgentGrain, [&](std::size_t b, std::size_t e, int) {
        for (std::size_t i = b; i < e; ++i)
            for (int k = 0; k < contactCount[i]; ++k) {
                const std::size_t c = i * kMaxNeighbours + static_cast<std::size_t>(k);
                const std::size_t j = static_cast<std::size_t>(contacts[c].other);
                const int at = std::atomic_ref<int>(bucketNext[j]).fetch_add(1, std::memory_order_relaxed);
                incoming[static_cast<std::size_t>(incomingStart[j] + at)] = static_cast<int>(c);
            }
    });
    crowdLoop(n, kAgentGrain, [&](std::size_t b, std::size_t e, int) {
        for (std::size_t i = b; i < e; ++i) {
            Move& m = moves[i];
            const auto first = incoming.begin() + incomingStart[i], last = incoming.begin() + incomingStart[i + 1];
            std::sort(first, last);  // the earlier agents' pushes in list order
            for (auto k = first; k != last; ++k) m.to += contacts[static_cast<std::size_t>(*k)].push;
            for (int k = 0; k < contactCount[i]; ++k) m.to -= contact(i, k).push;
        }
    });
}

}  // namespace ts
