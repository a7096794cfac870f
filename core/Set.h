#pragma once

#include "core/Array.h"
#include "core/HeapBlock.h"
#include "core/OwningPointersContainer.h"
#include "core/Uncopyable.h"

namespace tarvex {

// Sets exist for pointer element types only: Set<T*>. The primary
// template is declared and never defined, so Set<int> does not compile.
template <typename T>
class Set;

// An insertion-ordered array of pointers that refuses duplicates. Duplicates
// are detected by pointer identity with a linear search from the front.
template <typename T>
class Set<T*> : public Array<T*>
{
public:
    using typename Array<T*>::ArrayType;

    using Array<T*>::Array;

    Set() = default;
    Set(const Set&) = default;
    Set& operator=(const Set&) = default;

    // False without change when the pointer is already present.
    bool insert(int32_t index, T* const& value) override
    {
        if (this->indexOf(value) >= 0)
            return false;
        return Array<T*>::insert(index, value);
    }

    bool insertFirst(T* const& value) override
    {
        if (this->indexOf(value) >= 0)
            return false;
        return Array<T*>::insertFirst(value);
    }

    bool append(T* const& value) override
    {
        if (this->indexOf(value) >= 0)
            return false;
        return Array<T*>::append(value);
    }

    // add() of each element; true only if every one was added.
    bool addAll(const ArrayType& values) override
    {
        if (&values == this)
            return values.size() == 0;
        bool all = true;
        for (int32_t i = 0; i < values.size(); ++i)
            if (!this->add(values[i]))
                all = false;
        return all;
    }
};

// A set of pointers that does not own them. Adds nothing to Set<T*>.
template <typename T>
class PointersSet : public Set<T*>
{
public:
    using Set<T*>::Set;

    PointersSet() = default;
    PointersSet(const PointersSet&) = default;
    PointersSet& operator=(const PointersSet&) = default;
};

// A set that owns its elements exactly as OwnedPointersArray does.
template <typename T, typename Allocator = ObjectAllocator>
class OwnedPointersSet : public OwningPointersContainer<PointersSet<T>, Allocator>, private Uncopyable
{
    using Base = OwningPointersContainer<PointersSet<T>, Allocator>;

public:
    using Base::Base;

    OwnedPointersSet() = default;
};

} // namespace tarvex
