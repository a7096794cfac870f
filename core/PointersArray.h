#pragma once

#include "core/Array.h"

#include <cstring>

namespace tarvex {

// Array of pointers. Does not own what it points to; null is an
// ordinary element. Copies are shallow.
template <typename T>
class PointersArray : public Array<T*>
{
public:
    using Array<T*>::Array;

    PointersArray() = default;
    PointersArray(const PointersArray&) = default;
    PointersArray& operator=(const PointersArray&) = default;

    // As move(), except that with `useHole` set, when a null element lies
    // between `to` and `from` (searched from `to` towards `from`), only the
    // elements up to that null are shifted, the null is consumed and position
    // `from` becomes null.
    virtual void moveCompacting(int32_t from, int32_t to, bool useHole)
    {
        if (from == to)
            return;
        if (!useHole)
        {
            this->move(from, to);
            return;
        }
        T** d = this->data();
        const int32_t step = from > to ? 1 : -1;
        int32_t hole = -1;
        for (int32_t i = to; i != from; i += step)
        {
            if (d[i] == nullptr)
            {
                hole = i;
                break;
            }
        }
        if (hole < 0)
        {
            this->move(from, to);
            return;
        }
        T* moving = d[from];
        if (from > to)
            this->moveBytes(to + 1, to, hole - to); // [to, hole) up by one, over the hole
        else
            this->moveBytes(hole, hole + 1, to - hole); // (hole, to] down by one, over the hole
        d[to] = moving;
        d[from] = nullptr;
    }

    // Grows storage if needed and sets the count to `n` without touching any element.
    virtual void setCount(int32_t n)
    {
        if (this->ensureAllocated(n))
            this->count = n;
    }
};

} // namespace tarvex
