#pragma once

#include "core/HeapBlock.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace tarvex {

namespace detail {

template <typename T, typename = void>
struct HasEquality : std::false_type
{
};

template <typename T>
struct HasEquality<T, std::void_t<decltype(std::declval<const T&>() == std::declval<const T&>())>> : std::true_type
{
};

// Element equality for the container family: `==` of the element type.
// The comparing operations are virtual, so they are instantiated for every
// element type; a type without `==` (never compared by the system) falls back
// to comparing its bytes.
template <typename T>
inline bool elementsEqual(const T& a, const T& b)
{
    if constexpr (HasEquality<T>::value)
        return a == b;
    else
        return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(T)) == 0;
}

} // namespace detail

// Growable array with a large virtual interface.
//
// Element requirements: elements are moved inside the storage as raw bytes
// (memmove), never by constructors, and an element made of zero bytes is a
// valid empty value. Inserting copy-constructs into zeroed storage; removing
// destroys the element and zeroes its bytes. The storage beyond the count is
// always zero bytes. Growth: needed * 3 / 2 + 1 elements; removal never
// shrinks the storage, only clear() frees it. No bounds checks: callers pass
// valid indices.
template <typename T>
class Array
{
public:
    using ElementType = T;
    using ArrayType = Array<T>;

    // Default: 16 zeroed elements allocated, count 0.
    Array() : Array(16) {}

    // `capacity` zeroed elements allocated (none when capacity <= 0), count 0.
    explicit Array(int32_t capacity)
    {
        if (capacity > 0)
            storage.allocate(capacity);
    }

    // Count and allocated count from the source, every element copy-constructed.
    Array(const Array& other)
    {
        copyFrom(other);
    }

    Array& operator=(const Array& other)
    {
        if (this != &other)
        {
            destroyRange(0, count);
            count = 0;
            storage.free();
            copyFrom(other);
        }
        return *this;
    }

    // Destroys every element and frees the storage.
    virtual ~Array()
    {
        destroyRange(0, count);
        count = 0;
        storage.free();
    }

    // Same count and every element equal.
    virtual bool equals(const Array& other) const
    {
        if (count != other.count)
            return false;
        for (int32_t i = 0; i < count; ++i)
            if (!detail::elementsEqual(data()[i], other.data()[i]))
                return false;
        return true;
    }

    // Assigns the element at `index`.
    virtual bool set(int32_t index, const T& value)
    {
        data()[index] = value;
        return true;
    }

    // removeAllOccurrences of every element of `values`.
    virtual void removeAllOf(const Array& values)
    {
        if (&values == this)
        {
            Array copy(values);
            removeAllOf(copy);
            return;
        }
        for (int32_t i = 0; i < values.count; ++i)
            removeAllOccurrences(values.data()[i]);
    }

    // Removes every element that does not occur in `values`.
    virtual void retainAllOf(const Array& values)
    {
        if (&values == this)
            return;
        int32_t i = 0;
        while (i < count)
        {
            if (values.indexOf(data()[i]) < 0)
                removeAt(i);
            else
                ++i;
        }
    }

    // Destroys all elements and frees the storage; count 0, allocated count 0.
    virtual void clear()
    {
        destroyRange(0, count);
        count = 0;
        storage.free();
    }

    // Destroys every element and leaves it as zero bytes; the count is unchanged.
    virtual void resetAll()
    {
        destroyRange(0, count);
    }

    // Grows if needed, moves [index, count) up by one, copy-constructs `value` at `index`.
    virtual bool insert(int32_t index, const T& value)
    {
        if (overlapsStorage(&value))
        {
            // `value` lives in this array's storage, which may move when growing.
            const T copy(value);
            return insertCopy(index, copy);
        }
        return insertCopy(index, value);
    }

    virtual bool insertFirst(const T& value) { return insert(0, value); }

    virtual bool append(const T& value) { return insert(count, value); }

    // Grows once for all, moves the tail up by the count of `values`, copies them in order at `index`.
    virtual bool insertAll(int32_t index, const Array& values)
    {
        if (&values == this)
        {
            const Array copy(values);
            return insertAll(index, copy);
        }
        const int32_t k = values.count;
        if (k <= 0)
            return true;
        if (!ensureAllocated(static_cast<int64_t>(count) + k))
            return false;
        T* d = data();
        moveBytes(index + k, index, count - index);
        zeroBytes(index, k);
        for (int32_t i = 0; i < k; ++i)
            new (static_cast<void*>(d + index + i)) T(values.data()[i]);
        count += k;
        return true;
    }

    // Removes and returns the element at `index`; the tail moves down; storage never shrinks.
    virtual T removeAt(int32_t index)
    {
        T removed(data()[index]);
        eraseAt(index);
        return removed;
    }

    // Removes [first, last), or [first, last] when `inclusive`; nothing when the range is empty.
    virtual void removeRange(int32_t first, int32_t last, bool inclusive)
    {
        const int32_t end = inclusive ? last + 1 : last;
        for (int32_t i = end - 1; i >= first; --i)
            removeAt(i);
    }

    // Destroys [n, count) when n < count; grows storage if needed (new elements are zero); count becomes n.
    virtual void setSize(int32_t n)
    {
        if (n < count)
            destroyRange(n, count - n);
        else if (!ensureAllocated(n))
            return;
        count = n;
    }

    virtual bool removeFirstOccurrence(const T& value)
    {
        const int32_t i = indexOf(value);
        if (i < 0)
            return false;
        removeAt(i);
        return true;
    }

    virtual bool removeLastOccurrence(const T& value)
    {
        const int32_t i = lastIndexOf(value);
        if (i < 0)
            return false;
        removeAt(i);
        return true;
    }

    // Removes every equal element; true if at least one.
    virtual bool removeAllOccurrences(const T& value)
    {
        if (overlapsStorage(&value))
        {
            const T copy(value);
            return removeAllOccurrences(copy);
        }
        bool removed = false;
        for (int32_t i = count - 1; i >= 0; --i)
        {
            if (detail::elementsEqual(data()[i], value))
            {
                removeAt(i);
                removed = true;
            }
        }
        return removed;
    }

    virtual T removeFirst() { return removeAt(0); }

    virtual T removeLast() { return removeAt(count - 1); }

    // append through the virtual table, so sets and owners apply their own rule.
    virtual bool add(const T& value) { return append(value); }

    // Grows once, appends copies of all `values`.
    virtual bool addAll(const Array& values)
    {
        return Array::insertAll(count, values);
    }

    // Takes the element out of `from` and puts it at `to`, shifting the elements between by one.
    virtual void move(int32_t from, int32_t to)
    {
        if (from == to)
            return;
        alignas(T) unsigned char held[sizeof(T)];
        std::memcpy(held, static_cast<const void*>(data() + from), sizeof(T));
        if (from < to)
            moveBytes(from, from + 1, to - from);
        else
            moveBytes(to + 1, to, from - to);
        std::memcpy(static_cast<void*>(data() + to), held, sizeof(T));
    }

    // Exchanges two elements (as bytes).
    virtual void swap(int32_t i, int32_t j)
    {
        if (i == j)
            return;
        alignas(T) unsigned char held[sizeof(T)];
        std::memcpy(held, static_cast<const void*>(data() + i), sizeof(T));
        std::memcpy(static_cast<void*>(data() + i), static_cast<const void*>(data() + j), sizeof(T));
        std::memcpy(static_cast<void*>(data() + j), held, sizeof(T));
    }

    // Number of equal elements.
    virtual int32_t countOf(const T& value) const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < count; ++i)
            if (detail::elementsEqual(data()[i], value))
                ++n;
        return n;
    }

    // ---- Plain inline accessors (not virtual) ----

    int32_t size() const { return count; }
    bool isEmpty() const { return count == 0; }
    int64_t getAllocatedSize() const { return storage.getSize(); }

    T* getData() const { return storage.getData(); }
    T& operator[](int32_t index) { return data()[index]; }
    const T& operator[](int32_t index) const { return data()[index]; }
    T& getFirst() const { return data()[0]; }
    T& getLast() const { return data()[count - 1]; }

    T* begin() const { return data(); }
    T* end() const { return data() + count; }

    // Index of the first / last equal element, or -1.
    int32_t indexOf(const T& value) const
    {
        for (int32_t i = 0; i < count; ++i)
            if (detail::elementsEqual(data()[i], value))
                return i;
        return -1;
    }

    int32_t lastIndexOf(const T& value) const
    {
        for (int32_t i = count - 1; i >= 0; --i)
            if (detail::elementsEqual(data()[i], value))
                return i;
        return -1;
    }

    bool contains(const T& value) const { return indexOf(value) >= 0; }

    bool operator==(const Array& other) const { return equals(other); }
    bool operator!=(const Array& other) const { return !equals(other); }

    // Exchanges the whole contents with another array without copying elements.
    void swapWith(Array& other)
    {
        std::swap(count, other.count);
        storage.swapWith(other.storage);
    }

protected:
    T* data() const { return storage.getData(); }

    // Growth rule: when fewer than `needed` elements are allocated, reallocate
    // to needed * 3 / 2 + 1 (the new part zero-filled).
    bool ensureAllocated(int64_t needed)
    {
        if (needed <= 0 || storage.getSize() >= needed)
            return true;
        return storage.reallocate(needed * 3 / 2 + 1);
    }

    // Destroys [first, first + n) and zeroes their bytes.
    void destroyRange(int32_t first, int32_t n)
    {
        if (n <= 0)
            return;
        T* d = data();
        if constexpr (!std::is_trivially_destructible<T>::value)
            for (int32_t i = first; i < first + n; ++i)
                d[i].~T();
        zeroBytes(first, n);
    }

    // Destroys the element at `index`, zeroes it, moves the tail down and zeroes the freed last slot.
    void eraseAt(int32_t index)
    {
        destroyRange(index, 1);
        moveBytes(index, index + 1, count - index - 1);
        --count;
        zeroBytes(count, 1);
    }

    // Raw-byte move of `n` elements from index `source` to index `target`.
    void moveBytes(int32_t target, int32_t source, int32_t n)
    {
        if (n > 0)
            std::memmove(static_cast<void*>(data() + target), static_cast<const void*>(data() + source),
                         static_cast<size_t>(n) * sizeof(T));
    }

    void zeroBytes(int32_t first, int32_t n)
    {
        if (n > 0)
            std::memset(static_cast<void*>(data() + first), 0, static_cast<size_t>(n) * sizeof(T));
    }

    bool overlapsStorage(const T* p) const
    {
        const T* d = data();
        if (d == nullptr)
            return false;
        std::less<const T*> less;
        return !less(p, d) && less(p, d + storage.getSize());
    }

    int32_t count = 0;

private:
    bool insertCopy(int32_t index, const T& value)
    {
        if (!ensureAllocated(static_cast<int64_t>(count) + 1))
            return false;
        moveBytes(index + 1, index, count - index);
        zeroBytes(index, 1);
        new (static_cast<void*>(data() + index)) T(value);
        ++count;
        return true;
    }

    void copyFrom(const Array& other)
    {
        if (other.storage.getSize() > 0)
            storage.allocate(other.storage.getSize());
        for (int32_t i = 0; i < other.count; ++i)
            new (static_cast<void*>(data() + i)) T(other.data()[i]);
        count = other.count;
    }

    HeapBlock<T, StandardAllocator> storage;
};

} // namespace tarvex
