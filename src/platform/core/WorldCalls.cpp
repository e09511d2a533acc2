// The World's calls by name - delayed calls, messages, public operations in the engine-error
// guard - and resumable waits (C++20 coroutines): both run due, in the order they were made,
// in the delayed-call phase.
#include "platform/core/World.h"

#include <algorithm>
#include <limits>

namespace ts {

namespace {
Ref<Component> gRoutineOwner;
}  // namespace

void World::reportError(const EngineObject* where, const char* step, const std::string& what) {
    log_.error("Engine error: " + (where ? where->describePath() : std::string("(engine)")) + " " + step + ": " + what);
}

void World::invoke(Component& c, const std::string& op, float seconds, std::any arg) {
    if (!c.type().findOp(op)) {
        reportError(&c, "invoke", "no operation named " + op);
        return;
    }
    invokes_.push_back({RefBase(&c), op, nullptr, std::move(arg), time_.time + seconds, seq_++});
    earliestDue_ = std::min(earliestDue_, time_.time + seconds);
}

void World::invokeFn(Component& c, std::function<void()> fn, float seconds) {
    invokes_.push_back({RefBase(&c), std::string(), std::move(fn), {}, time_.time + seconds, seq_++});
    earliestDue_ = std::min(earliestDue_, time_.time + seconds);
}

void World::cancelInvoke(Component& c, const std::string& op) {
    std::uint64_t uid = c.uid();
    std::erase_if(invokes_,
                  [&](const Invocation& i) { return i.target.targetUid() == uid && (op.empty() || i.op == op); });
}

bool World::callOperation(Component& c, const std::string& op, std::any arg) {
    const Operation* o = c.type().findOp(op);
    if (!o) return false;
    guarded(&c, op.c_str(), [&] { o->call(c, arg); });
    return true;
}

void World::sendMessage(GameObject& obj, const std::string& op, std::any arg) {
    obj.forEachComponentNow([&](Component& c) { callOperation(c, op, arg); });
}

void WaitSeconds::await_suspend(std::coroutine_handle<> h) noexcept {
    World& w = World::current();
    auto typed = std::coroutine_handle<Routine::promise_type>::from_address(h.address());
    w.waits_.push_back({RefBase(gRoutineOwner.get()), typed, w.time_.time + seconds, w.seq_++});
}

void World::startRoutine(Component& owner, Routine r) {
    if (!r.handle) return;
    resume(owner, r.handle);
}

// Runs a routine on to its next wait (or its end) with `owner` as the owner of the waits it
// makes; an error it throws is the owner's engine error. An ended routine is freed.
void World::resume(Component& owner, std::coroutine_handle<Routine::promise_type> handle) {
    Ref<Component> prev = gRoutineOwner;
    gRoutineOwner = &owner;
    guarded(&owner, "routine", [&] {
        handle.resume();
        if (handle.promise().error) std::rethrow_exception(handle.promise().error);
    });
    gRoutineOwner = prev;
    if (handle.done()) handle.destroy();
}

void World::runDelayed() {
    const std::uint64_t limit = seq_;
    const double now = time_.time;
    // Most frames nothing is due: one comparison instead of a walk over every pending call.
    bool anyDue = false;
    if (earliestDue_ <= now)
        for (const auto& inv : invokes_)
            if (inv.seq < limit && inv.due <= now) {
                anyDue = true;
                break;
            }
    if (anyDue) {
        // Scratch kept for its capacity, so that frames with due calls allocate nothing.
        std::vector<Invocation>& due = dueInvokes_;
        due.clear();
        std::size_t keep = 0;
        for (std::size_t i = 0; i < invokes_.size(); ++i) {
            Invocation& inv = invokes_[i];
            if (inv.seq < limit && inv.due <= now) due.push_back(std::move(inv));
            else {
                if (keep != i) invokes_[keep] = std::move(inv);
                ++keep;
            }
        }
        invokes_.resize(keep);
        earliestDue_ = std::numeric_limits<double>::infinity();
        for (const auto& inv : invokes_) earliestDue_ = std::min(earliestDue_, inv.due);
        for (auto& inv : due) {
            auto* c = static_cast<Component*>(inv.target.base());
            if (!c || c->object_->destroyed_) continue;  // dropped with its object
            if (inv.fn) guarded(c, "delayed call", inv.fn);
            else if (const Operation* op = c->type().findOp(inv.op))
                guarded(c, inv.op.c_str(), [&] { op->call(*c, inv.arg); });
        }
        due.clear();
    }
    if (!waits_.empty()) {
        std::vector<Wait>& due = dueWaits_;
        due.clear();
        std::size_t keep = 0;
        for (std::size_t i = 0; i < waits_.size(); ++i) {
            Wait& w = waits_[i];
            if (w.seq < limit && w.due <= now) due.push_back(w);
            else waits_[keep++] = w;
        }
        waits_.resize(keep);
        for (auto& w : due) {
            auto* owner = static_cast<Component*>(w.owner.base());
            if (!owner || owner->object_->destroyed_) {
                w.handle.destroy();
                continue;
            }
            resume(*owner, w.handle);
        }
    }
}

}  // namespace ts
