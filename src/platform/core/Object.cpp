// The slot table behind Ref<T>: slots are reused, ids never are.
#include "platform/core/Object.h"

#include <vector>

namespace ts {

namespace {
struct Table {
    std::vector<EngineObject*> objects{nullptr};  // slot 0 stays empty
    std::vector<std::uint64_t> uids{0};
    std::vector<std::uint32_t> freeSlots;
    std::uint64_t nextUid = 1;
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

EngineObject::EngineObject() {
    Table& t = table();
    if (!t.freeSlots.empty()) {
        slot_ = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(t.objects.size());
        t.objects.push_back(nullptr);
        t.uids.push_back(0);
    }
    uid_ = t.nextUid++;
    t.objects[slot_] = this;
    t.uids[slot_] = uid_;
}

EngineObject::~EngineObject() {
    Table& t = table();
    t.objects[slot_] = nullptr;
    t.uids[slot_] = 0;
    t.freeSlots.push_back(slot_);
}

EngineObject* resolveObject(std::uint32_t slot, std::uint64_t uid) {
    const Table& t = table();
    if (slot >= t.objects.size() || t.uids[slot] != uid) return nullptr;
    return t.objects[slot];
}

void throwEngineError(const std::string& what) { throw EngineError(what); }

}  // namespace ts
