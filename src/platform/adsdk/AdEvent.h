// One event of the ad network: its handlers, added and removed one at a time by handle.
// Only AdSdk raises it, from its between-frames delivery; a handler that throws an engine
// error is logged and the remaining handlers still run.
#pragma once

#include "platform/core/World.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ts {

class AdSdk;

template <class... Args> class AdEvent {
public:
    using Handler = std::function<void(Args...)>;

    // Returns the handle that removes this handler again. With an owner, the handler is
    // skipped once that object is gone, so a destroyed component is never called back, and
    // a failing handler's log line names it.
    int add(Handler handler, const EngineObject* owner = nullptr) {
        int handle = next_++;
        entries_.push_back({handle, std::move(handler), RefBase(owner), owner != nullptr});
        return handle;
    }
    // False when the handle is not (or no longer) one of this event's.
    bool remove(int handle) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->handle == handle) {
                entries_.erase(it);
                return true;
            }
        return false;
    }
    std::size_t handlerCount() const { return entries_.size(); }

private:
    friend class AdSdk;

    struct Entry {
        int handle;
        Handler fn;
        RefBase owner;
        bool owned;
    };

    // Calls every handler present when the event starts, each inside the world's engine-error
    // guard as step `step`; one removed by an earlier handler of the same event is not called,
    // one added meanwhile waits for the next event.
    void raise(World& world, const char* step, const Args&... args) {
        std::vector<int> handles;
        handles.reserve(entries_.size());
        for (auto& e : entries_) handles.push_back(e.handle);
        for (int h : handles) {
            const Entry* e = find(h);
            if (!e) continue;
            EngineObject* owner = e->owner.base();
            if (e->owned && !owner) continue;
            Handler fn = e->fn;  // the handler may remove itself while it runs
            world.guarded(owner, step, [&] { fn(args...); });
        }
    }
    const Entry* find(int handle) const {
        for (auto& e : entries_)
            if (e.handle == handle) return &e;
        return nullptr;
    }

    std::vector<Entry> entries_;
    int next_ = 1;
};

}  // namespace ts
