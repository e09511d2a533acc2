// Engine objects and checked references to them. Every GameObject and Component is an
// EngineObject with a slot in one table and a unique id; a Ref<T> keeps (slot, id) and reads
// as empty once its target has been removed, in whichever world it lived. Using an empty
// reference throws an EngineError instead of touching freed memory.
#pragma once

#include "platform/core/EngineError.h"

#include <cstdint>
#include <type_traits>

namespace ts {

class EngineObject {
public:
    EngineObject();
    virtual ~EngineObject();
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;

    std::uint64_t uid() const { return uid_; }
    std::uint32_t slot() const { return slot_; }
    // Readable name for diagnostics ("Canvas/HUD" or "Canvas/HUD#Text").
    virtual std::string describePath() const = 0;

private:
    std::uint32_t slot_;
    std::uint64_t uid_;
};

// The table that references are resolved through.
EngineObject* resolveObject(std::uint32_t slot, std::uint64_t uid);

class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const EngineObject* o) { reset(o); }
    EngineObject* base() const { return uid_ ? resolveObject(slot_, uid_) : nullptr; }
    void reset(const EngineObject* o = nullptr) {
        slot_ = o ? o->slot() : 0;
        uid_ = o ? o->uid() : 0;
    }
    // True when the reference was set and its target is gone (or never set).
    bool empty() const { return base() == nullptr; }
    bool sameTarget(const RefBase& o) const { return uid_ == o.uid_; }
    std::uint64_t targetUid() const { return uid_; }

protected:
    std::uint32_t slot_ = 0;
    std::uint64_t uid_ = 0;
};

template <class T> class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : RefBase(p) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>> Ref(const Ref<U>& o) : RefBase(o.get()) {}

    T* get() const { return static_cast<T*>(base()); }
    // Checked access: an empty reference is an engine error, as the game expects.
    T& operator*() const { return deref(); }
    T* operator->() const { return &deref(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    T& deref() const {
        T* p = get();
        if (!p) throwEngineError("the referenced object is missing or has been destroyed");
        return *p;
    }
};

}  // namespace ts
