#pragma once

#include <cstdint>

namespace tarvex {

// The ownership rules shared by OwnedPointersArray and OwnedPointersSet
//, laid over a pointer container `Base` (PointersArray<T> or
// PointersSet<T>). Every non-null element is owned and released through
// `Allocator::destroy` (ObjectAllocator: `delete` through the element's
// virtual destructor) when it is removed, replaced or cleared, and when the
// container is destroyed. Removals made by the base operations (removeFirst,
// removeRange, removeFirstOccurrence, ...) go through the virtual removeAt and
// so delete too.
template <typename Base, typename Allocator>
class OwningPointersContainer : public Base
{
public:
    using Pointer = typename Base::ElementType;
    using ArrayType = typename Base::ArrayType;

    using Base::Base;

    OwningPointersContainer() = default;
    OwningPointersContainer(const OwningPointersContainer&) = delete;
    OwningPointersContainer& operator=(const OwningPointersContainer&) = delete;

    // Repeatedly removeAt(0) (each deletes) until empty; the base then frees the storage.
    ~OwningPointersContainer() override
    {
        while (this->count > 0)
            removeAt(0);
    }

    // False and nothing changes when `p` is already stored at `index`;
    // otherwise stores `p` and deletes the previous element.
    bool set(int32_t index, const Pointer& p) override
    {
        Pointer previous = this->data()[index];
        if (previous == p)
            return false;
        this->data()[index] = p;
        release(previous);
        return true;
    }

    // Removes for each pointer of `values` its first occurrence (and deletes it).
    void removeAllOf(const ArrayType& values) override
    {
        if (&values == this)
        {
            clear();
            return;
        }
        for (int32_t i = 0; i < values.size(); ++i)
            this->removeFirstOccurrence(values[i]);
    }

    // Removes (and deletes) every element that is not in `values`.
    void retainAllOf(const ArrayType& values) override
    {
        Base::retainAllOf(values); // removes through the owning removeAt
    }

    // Deletes every element; count 0; the storage is kept.
    void clear() override
    {
        Pointer* d = this->data();
        const int32_t n = this->count;
        this->count = 0;
        for (int32_t i = 0; i < n; ++i)
        {
            Pointer p = d[i];
            d[i] = nullptr;
            release(p);
        }
    }

    // Deletes every element and leaves it null; the count is unchanged.
    void resetAll() override
    {
        Pointer* d = this->data();
        for (int32_t i = 0; i < this->count; ++i)
        {
            Pointer p = d[i];
            d[i] = nullptr;
            release(p);
        }
    }

    // Removes and deletes the element; returns null.
    Pointer removeAt(int32_t index) override
    {
        Pointer p = this->data()[index];
        this->eraseAt(index);
        release(p);
        return nullptr;
    }

    // Deletes the elements from index `n` to the end; count becomes `n`. A larger `n` changes nothing.
    void setSize(int32_t n) override
    {
        if (n < 0)
            n = 0;
        while (this->count > n)
            removeAt(this->count - 1);
    }

protected:
    static void release(Pointer p)
    {
        if (p != nullptr)
            Allocator::destroy(p);
    }
};

} // namespace tarvex
