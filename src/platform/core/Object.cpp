// The slot table behind Ref<T>: slots are reused, ids never are.
#include "platform/core/Object.h"

#include <vector>

namespace ts {

namespace {
// A slot's object and id side by side: resolving a reference reads one place.
struct Entry {
    EngineObject* object = nullptr;
    std::uint64_t uid = 0;
};
struct Table {
    std::vector<Entry> entries{Entry{}};  // slot 0 stays empty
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
        slot_ = static_cast<std::uint32_t>(t.entries.size());
        t.entries.emplace_back();
    }
    uid_ = t.nextUid++;
    t.entries[slot_] = {this, uid_};
}

EngineObject::~EngineObject() {
    Table& t = table();
    t.entries[slot_] = {};
    t.freeSlots.push_back(slot_);
}

EngineObject* resolveObject(std::uint32_t slot, std::uint64_t uid) {
    const Table& t = table();
    if (slot >= t.entries.size()) return nullptr;
    const Entry& e = t.entries[slot];
    return e.uid == uid ? e.object : nullptr;
}

void throwEngineError(const std::string& what) { throw EngineError(what); }

}  // namespace ts
