#pragma once

#include "core/Array.h"
#include "core/PointersArray.h"

#include <cstdint>
#include <utility>

namespace tarvex {

class String;

// Hash codes of the map keys.
struct DefaultHashGenerator
{
    // An int key hashes to its absolute value (INT32_MIN stays itself, as in
    // 32-bit wrapping arithmetic).
    static int32_t generateHash(int key)
    {
        return key < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(key)) : key;
    }

    // h = 0, then h = h * 31 + c for every byte c of the UTF-8 text taken as a
    // signed 8-bit value, in 32-bit wrapping arithmetic. The key must have
    // text. Defined with String in core/String.cpp.
    static int32_t generateHash(const String& key);
};

// Chained hash map. The bucket table is a PointersArray whose
// count is the number of buckets, always a power of two; each bucket is a
// singly linked chain and new entries are pushed at its head. Keys compare
// with `==` of K. Every traversal (rehash, copy, clear) goes bucket by bucket,
// each chain from head to tail.
template <typename K, typename V, typename HashGenerator = DefaultHashGenerator>
class HashMap
{
public:
    struct Entry
    {
        K key;
        V value;
        Entry* next = nullptr;
    };

    static constexpr int32_t maximumCapacity = 1 << 30;

    // Bucket count: `capacity` rounded up to a power of two (at most 2^30);
    // threshold: bucket count * load factor, truncated.
    explicit HashMap(int32_t capacity = 16, float loadFactor = 0.75f)
        : buckets(roundUpToPowerOfTwo(capacity)), loadFactor(loadFactor)
    {
        const int32_t n = roundUpToPowerOfTwo(capacity);
        buckets.setCount(n);
        threshold = static_cast<int32_t>(static_cast<float>(n) * loadFactor);
    }

    // Same bucket count, threshold and load factor; every chain copied in its order.
    HashMap(const HashMap& other)
        : buckets(other.buckets.size()), entryCount(other.entryCount), threshold(other.threshold),
          loadFactor(other.loadFactor)
    {
        buckets.setCount(other.buckets.size());
        for (int32_t b = 0; b < other.buckets.size(); ++b)
        {
            Entry** tail = &buckets[b];
            for (Entry* e = other.buckets[b]; e != nullptr; e = e->next)
            {
                *tail = new Entry{e->key, e->value, nullptr};
                tail = &(*tail)->next;
            }
        }
    }

    HashMap& operator=(const HashMap& other)
    {
        if (this != &other)
        {
            HashMap copy(other);
            swapContents(copy);
        }
        return *this;
    }

    // Frees every entry (no hooks).
    virtual ~HashMap()
    {
        for (int32_t b = 0; b < buckets.size(); ++b)
        {
            Entry* e = buckets[b];
            while (e != nullptr)
            {
                Entry* next = e->next;
                delete e;
                e = next;
            }
            buckets[b] = nullptr;
        }
        entryCount = 0;
    }

    // Notification hooks, empty in the map itself.
    // No map operation calls entryAccessed: code that has looked up an entry
    // calls it with that entry before reading or changing the value.
    virtual void entryAccessed(Entry* entry) { (void)entry; }
    // Called right after a new entry is linked.
    virtual void entryAdded(Entry* entry) { (void)entry; }
    // Called after an existing key received a new value.
    virtual void entryUpdated(Entry* entry) { (void)entry; }
    // Called for an entry that leaves the map (remove, clear), before it is freed.
    virtual void entryRemoved(Entry* entry) { (void)entry; }

    // Builds a map with `bucketCount` buckets and the same load factor,
    // re-inserts every entry (old buckets in order, each chain from head to
    // tail), exchanges contents with it and frees the old entries.
    virtual void rehash(int32_t bucketCount)
    {
        HashMap rebuilt(bucketCount, loadFactor);
        for (int32_t b = 0; b < buckets.size(); ++b)
            for (Entry* e = buckets[b]; e != nullptr; e = e->next)
                rebuilt.put(e->key, e->value);
        swapContents(rebuilt);
    }

    // A key that compares equal gets the new value (entryUpdated); otherwise a
    // new entry is pushed at the head of its chain (entryAdded), and when the
    // count before the increment was at or above the threshold the map
    // rehashes to twice the bucket count. True when a new entry was added.
    bool put(const K& key, const V& value)
    {
        const int32_t index = indexOfKey(key);
        for (Entry* e = buckets[index]; e != nullptr; e = e->next)
        {
            if (e->key == key)
            {
                e->value = value;
                entryUpdated(e);
                return false;
            }
        }
        Entry* entry = new Entry{key, value, buckets[index]};
        buckets[index] = entry;
        entryAdded(entry);
        if (entryCount++ >= threshold)
            rehash(buckets.size() * 2);
        return true;
    }

    // The entry of `key`, or null.
    Entry* getEntry(const K& key) const
    {
        for (Entry* e = buckets[indexOfKey(key)]; e != nullptr; e = e->next)
            if (e->key == key)
                return e;
        return nullptr;
    }

    // The value of `key`, or null.
    V* get(const K& key)
    {
        Entry* e = getEntry(key);
        return e != nullptr ? &e->value : nullptr;
    }

    const V* get(const K& key) const
    {
        const Entry* e = getEntry(key);
        return e != nullptr ? &e->value : nullptr;
    }

    // The value of `key`, or `fallback`.
    V getOr(const K& key, const V& fallback) const
    {
        const Entry* e = getEntry(key);
        return e != nullptr ? e->value : fallback;
    }

    bool contains(const K& key) const { return getEntry(key) != nullptr; }

    // Unlinks the entry of `key`, decrements the count, calls entryRemoved and
    // frees the entry. False when the key is absent.
    bool remove(const K& key)
    {
        Entry** link = &buckets[indexOfKey(key)];
        for (Entry* e = *link; e != nullptr; link = &e->next, e = e->next)
        {
            if (e->key == key)
            {
                *link = e->next;
                --entryCount;
                entryRemoved(e);
                delete e;
                return true;
            }
        }
        return false;
    }

    // For every bucket and every entry in chain order: entryRemoved, decrement
    // the count, free the entry; every bucket becomes null. The bucket count is kept.
    void clear()
    {
        for (int32_t b = 0; b < buckets.size(); ++b)
        {
            Entry* e = buckets[b];
            while (e != nullptr)
            {
                Entry* next = e->next;
                entryRemoved(e);
                --entryCount;
                delete e;
                e = next;
            }
            buckets[b] = nullptr;
        }
    }

    // Bucket index of `key`: m = h % n (signed remainder);
    // a = m ^ (m >> 12) ^ (m >> 20); a = a ^ (a >> 7) ^ (a >> 4); a & (n - 1).
    int32_t indexOfKey(const K& key) const
    {
        return bucketIndex(HashGenerator::generateHash(key), buckets.size());
    }

    static int32_t bucketIndex(int32_t hash, int32_t bucketCount)
    {
        int32_t a = hash % bucketCount;
        a = a ^ (a >> 12) ^ (a >> 20);
        a = a ^ (a >> 7) ^ (a >> 4);
        return a & (bucketCount - 1);
    }

    int32_t size() const { return entryCount; }
    bool isEmpty() const { return entryCount == 0; }
    int32_t getBucketCount() const { return buckets.size(); }
    int32_t getThreshold() const { return threshold; }
    float getLoadFactor() const { return loadFactor; }

    // Head of the chain of bucket `index` (iteration in bucket order).
    Entry* getBucket(int32_t index) const { return buckets[index]; }

    // Calls f(entry) for every entry, bucket by bucket, each chain from head to tail.
    template <typename F>
    void forEachEntry(F&& f) const
    {
        for (int32_t b = 0; b < buckets.size(); ++b)
            for (Entry* e = buckets[b]; e != nullptr; e = e->next)
                f(*e);
    }

protected:
    void swapContents(HashMap& other)
    {
        buckets.swapWith(other.buckets);
        std::swap(entryCount, other.entryCount);
        std::swap(threshold, other.threshold);
        std::swap(loadFactor, other.loadFactor);
    }

private:
    static int32_t roundUpToPowerOfTwo(int32_t capacity)
    {
        if (capacity > maximumCapacity)
            return maximumCapacity;
        int32_t n = 1;
        while (n < capacity)
            n <<= 1;
        return n;
    }

    PointersArray<Entry> buckets;
    int32_t entryCount = 0;
    int32_t threshold = 0;
    float loadFactor = 0.75f;
};

} // namespace tarvex
