// EnabledLists: joining and leaving the lists, numbering the listed types, and dropping the
// entries of components that left, at the start of the next walk.
#include "platform/core/EnabledLists.h"

#include <algorithm>

namespace ts {

namespace {
int& listedTypes() {
    static int n = 0;
    return n;
}
}  // namespace

int EnabledLists::listFor(TypeInfo& type) {
    if (type.enabledList < 0) type.enabledList = listedTypes()++;
    return type.enabledList;
}

void listEnabledComponents(TypeInfo& type) { EnabledLists::listFor(type); }

void EnabledLists::enabled(Component& c) {
    c.enableSerial_ = ++serial_;
    for (const TypeInfo* t = &c.type(); t; t = t->base) {
        if (t->enabledList < 0) continue;
        const auto index = static_cast<std::size_t>(t->enabledList);
        if (lists_.size() <= index) lists_.resize(index + 1);
        lists_[index].entries.push_back({RefBase(&c), &c, c.enableSerial_});
    }
}

void EnabledLists::disabled(Component& c) {
    if (c.enableSerial_ == 0) return;
    c.enableSerial_ = 0;
    for (const TypeInfo* t = &c.type(); t; t = t->base)
        if (t->enabledList >= 0) ++lists_[static_cast<std::size_t>(t->enabledList)].left;
}

EnabledLists::List* EnabledLists::list(const TypeInfo& type) {
    if (type.enabledList < 0) return nullptr;
    const auto index = static_cast<std::size_t>(type.enabledList);
    if (lists_.size() <= index) lists_.resize(index + 1);
    List& l = lists_[index];
    if (l.left > 0 && l.walks == 0) compact(l);
    return &l;
}

void EnabledLists::compact(List& l) {
    // Only the reference is read first: the component of an entry that left may be gone.
    std::erase_if(l.entries, [](const Entry& e) {
        const EngineObject* o = e.ref.base();
        return !o || e.raw->enableSerial_ != e.serial;
    });
    l.left = 0;
}

}  // namespace ts
