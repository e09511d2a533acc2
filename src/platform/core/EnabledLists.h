// EnabledLists: the World's lists of enabled components, one for each type that asks for one
// in its registration (`ops.listEnabled()`). A component is on its types' lists from the
// moment it is enabled on an active object (just before its onEnable) until it is disabled,
// deactivated or destroyed (just before its onDisable), in the order the components were
// enabled. Code that runs every frame walks such a list instead of searching the scene:
//
//     for (Camera* c : world.enabled<Camera>()) ...
//
// A walk sees the list as it was when the walk began; a component enabled during it is seen
// by the next walk, one disabled during it is skipped. Leaving a list costs nothing at once
// (tearing down a world of 40,000 enemies stays linear): the next walk drops what left.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace ts {

class EnabledLists {
public:
    struct Entry {
        RefBase ref;           // reads as empty once the component is gone
        Component* raw;        // the same, for walking while it is known to live
        std::uint64_t serial;  // the enabling this entry stands for
    };
    struct List {
        std::vector<Entry> entries;
        std::size_t left = 0;  // entries that stand for an enabling since undone
        int walks = 0;         // walks under way (a walk inside a walk leaves the list as it is)
    };

    // Called by the World as a component is enabled or disabled.
    void enabled(Component& c);
    void disabled(Component& c);

    // The list of a type that asked for one (ops.listEnabled()); null for any other type.
    List* list(const TypeInfo& type);

    // Types that asked for a list, numbered from 0 in the order they registered.
    static int listFor(TypeInfo& type);

private:
    static void compact(List& l);
    std::deque<List> lists_;  // a deque: a walk's list stays where it is while others are added
    std::uint64_t serial_ = 0;

    template <class T> friend class EnabledView;
};

// A walk over one type's list: components that are still enabled, cast to T.
template <class T> class EnabledView {
public:
    explicit EnabledView(EnabledLists::List* l) : list_(l), size_(l ? l->entries.size() : 0) {
        if (list_) ++list_->walks;
    }
    ~EnabledView() {
        if (list_) --list_->walks;
    }
    EnabledView(const EnabledView&) = delete;
    EnabledView& operator=(const EnabledView&) = delete;

    class iterator {
    public:
        iterator(const EnabledLists::List* l, std::size_t i, std::size_t n) : list_(l), i_(i), n_(n) { skip(); }
        T* operator*() const { return static_cast<T*>(list_->entries[i_].raw); }
        iterator& operator++() {
            ++i_;
            skip();
            return *this;
        }
        bool operator!=(const iterator& o) const { return i_ != o.i_; }
        bool operator==(const iterator& o) const { return i_ == o.i_; }

    private:
        void skip() {
            while (i_ < n_ && list_->entries[i_].raw->enableSerial_ != list_->entries[i_].serial) ++i_;
        }
        const EnabledLists::List* list_;
        std::size_t i_, n_;
    };
    iterator begin() const { return {list_, 0, size_}; }
    iterator end() const { return {list_, size_, size_}; }
    bool empty() const { return !(begin() != end()); }

private:
    EnabledLists::List* list_;
    std::size_t size_;
};

}  // namespace ts
