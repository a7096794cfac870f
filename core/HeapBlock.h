#pragma once

#include "core/Uncopyable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tarvex {

// Storage policy: zero-filled allocation, growth by realloc, release by free.
// Never runs constructors or destructors.
struct StandardAllocator
{
    static void* allocate(int64_t bytes) { return bytes > 0 ? std::calloc(static_cast<size_t>(bytes), 1) : nullptr; }
    static void* reallocate(void* p, int64_t bytes) { return std::realloc(p, static_cast<size_t>(bytes)); }
    static void release(void* p) { std::free(p); }
};

// Ownership policy of the owning containers: an owned element is deleted
// through its virtual destructor.
struct ObjectAllocator
{
    template <typename T>
    static void destroy(T* object) { delete object; }
};

// Owner of raw element storage. Elements are plain bytes to the block: it
// neither constructs nor destroys them; all-zero bytes are the empty value.
template <typename T, typename Allocator = StandardAllocator>
class HeapBlock : private Uncopyable
{
public:
    HeapBlock() = default;

    explicit HeapBlock(int64_t count) { allocate(count); }

    virtual ~HeapBlock() { free(); }

    // Replaces the storage with `count` zeroed elements.
    void allocate(int64_t count)
    {
        free();
        if (count > 0)
        {
            data = static_cast<T*>(Allocator::allocate(count * static_cast<int64_t>(sizeof(T))));
            size = data != nullptr ? count : 0;
        }
    }

    // Grows or shrinks to `count` elements, keeping the existing ones; the new part is zeroed.
    bool reallocate(int64_t count)
    {
        if (count <= 0)
        {
            free();
            return true;
        }
        if (data == nullptr)
        {
            allocate(count);
            return data != nullptr;
        }
        void* grown = Allocator::reallocate(data, count * static_cast<int64_t>(sizeof(T)));
        if (grown == nullptr)
            return false;
        data = static_cast<T*>(grown);
        if (count > size)
            std::memset(static_cast<void*>(data + size), 0, static_cast<size_t>((count - size) * static_cast<int64_t>(sizeof(T))));
        size = count;
        return true;
    }

    void free()
    {
        if (data != nullptr)
            Allocator::release(data);
        data = nullptr;
        size = 0;
    }

    // Exchanges storage with another block without copying.
    void swapWith(HeapBlock& other)
    {
        T* d = data;
        int64_t s = size;
        data = other.data;
        size = other.size;
        other.data = d;
        other.size = s;
    }

    T* getData() const { return data; }
    int64_t getSize() const { return size; }
    T& operator[](int64_t index) const { return data[index]; }

private:
    T* data = nullptr;
    int64_t size = 0;
};

} // namespace tarvex
