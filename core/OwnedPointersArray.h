#pragma once

#include "core/HeapBlock.h"
#include "core/OwningPointersContainer.h"
#include "core/PointersArray.h"
#include "core/Uncopyable.h"

namespace tarvex {

// Array of owned pointers: every non-null element is deleted
// (through `Allocator`, by default `delete` through its virtual destructor)
// when it is removed, replaced or cleared, and when the array is destroyed.
template <typename T, typename Allocator = ObjectAllocator>
class OwnedPointersArray : public OwningPointersContainer<PointersArray<T>, Allocator>, private Uncopyable
{
    using Base = OwningPointersContainer<PointersArray<T>, Allocator>;

public:
    using typename Base::ArrayType;
    using typename Base::Pointer;

    using Base::Base;

    OwnedPointersArray() = default;

    // add() of each element in turn (the array takes ownership of all of them).
    bool addAll(const ArrayType& values) override
    {
        if (&values == this)
            return true; // adding owned pointers a second time would delete them twice
        for (int32_t i = 0; i < values.size(); ++i)
            this->add(values[i]);
        return true;
    }

    // Grows storage if needed and sets the count. Shrinking deletes the
    // elements beyond the new count (nothing shrinks an owning array this way).
    void setCount(int32_t n) override
    {
        if (n < 0)
            n = 0;
        if (n < this->count)
            this->setSize(n);
        else
            PointersArray<T>::setCount(n);
    }
};

} // namespace tarvex
