#pragma once

#include "core/HeapBlock.h"
#include "core/ReferenceCountedObject.h"
#include "core/Uncopyable.h"

namespace tarvex {

// Owning pointer: deletes what it holds. A constructor that takes a
// ScopedPointer by reference takes the object out of it with release().
template <typename T, typename Allocator = ObjectAllocator>
class ScopedPointer : private Uncopyable
{
public:
    ScopedPointer() = default;
    explicit ScopedPointer(T* owned) : object(owned) {}
    ~ScopedPointer() { reset(); }

    void reset(T* owned = nullptr)
    {
        T* old = object;
        object = owned;
        if (old != nullptr && old != owned)
            Allocator::destroy(old);
    }

    ScopedPointer& operator=(T* owned)
    {
        reset(owned);
        return *this;
    }

    // Gives up ownership; the pointer becomes null.
    T* release()
    {
        T* p = object;
        object = nullptr;
        return p;
    }

    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }

private:
    T* object = nullptr;
};

// Type-erased owner: keeps the object together with the deleter of its real type.
template <>
class ScopedPointer<void, ObjectAllocator> : public ReferenceCountedObject<ScopedPointer<void, ObjectAllocator>>
{
public:
    using Deleter = void (*)(void*);

    ScopedPointer() = default;

    template <typename T>
    explicit ScopedPointer(T* owned) { reset(owned); }

    ~ScopedPointer() override { destroy(); }

    template <typename T>
    void reset(T* owned)
    {
        destroy();
        object = owned;
        deleter = owned != nullptr ? &deleteAs<T> : nullptr;
    }

    void* get() const { return object; }

private:
    template <typename T>
    static void deleteAs(void* p) { ObjectAllocator::destroy(static_cast<T*>(p)); }

    void destroy()
    {
        if (object != nullptr && deleter != nullptr)
            deleter(object);
        object = nullptr;
        deleter = nullptr;
    }

    void* object = nullptr;
    Deleter deleter = nullptr;
};

} // namespace tarvex
