// Tests of the container family: Array, PointersArray,
// OwnedPointersArray, Set, PointersSet, OwnedPointersSet, LinkedList, HashMap.

#include "core/Array.h"
#include "core/HashMap.h"
#include "core/LinkedList.h"
#include "core/OwnedPointersArray.h"
#include "core/PointersArray.h"
#include "core/Set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace tarvex;

namespace {

// An object whose deletions are counted, deleted through a virtual destructor.
class Counted
{
public:
    // Each destruction adds one to the shared counter, so a test can count how many elements a
    // container deleted.
    explicit Counted(int* deletions, int id = 0) : deletions(deletions), id(id) {}
    virtual ~Counted() { ++*deletions; }

    int* deletions;
    int id;
};

class DerivedCounted : public Counted
{
public:
    using Counted::Counted;
    // A DerivedCounted deletion raises both counters: its own destructor raises this one, and the
    // base destructor still raises the shared one.
    ~DerivedCounted() override { ++derivedDeletions; }
    static int derivedDeletions;
};
int DerivedCounted::derivedDeletions = 0;

// A by-value element with a heap payload, movable as bytes and empty as zero
// bytes (a null payload), like String. Each test gets its own live counter.
class Tracked
{
public:
    Tracked() = default;
    // live counts the payloads that exist, so any copy the container makes without a matching
    // destruction, or the reverse, shows up as a wrong count.
    Tracked(int value, int* liveCounter) : payload(new Payload{value, liveCounter}) { ++*liveCounter; }
    // A copy allocates its own payload, so two elements never share one and each destruction frees
    // exactly one.
    Tracked(const Tracked& other) : payload(other.payload != nullptr ? new Payload(*other.payload) : nullptr)
    {
        if (payload != nullptr)
            ++*payload->live;
    }
    Tracked& operator=(const Tracked& other)
    {
        if (this != &other)
        {
            // Copy-and-swap: the old payload leaves with the temporary copy and is counted down
            // when that copy is destroyed.
            Tracked copy(other);
            std::swap(payload, copy.payload);
        }
        return *this;
    }
    ~Tracked()
    {
        if (payload != nullptr)
        {
            --*payload->live;
            delete payload;
        }
    }

    bool operator==(const Tracked& other) const
    {
        // An empty element equals only another empty element.
        if (payload == nullptr || other.payload == nullptr)
            return payload == other.payload;
        return payload->value == other.payload->value;
    }

    // -1 marks an empty element.
    int value() const { return payload != nullptr ? payload->value : -1; }
    bool isEmpty() const { return payload == nullptr; }

private:
    struct Payload
    {
        int value;
        int* live;
    };
    Payload* payload = nullptr;
};

// Checks that every byte between the element count and the allocated size is zero. T is deduced
// from an Array<T> base, so any type derived from an Array works too. With nothing allocated the
// loop does not run, so null data is never read.
template <typename T>
bool storageBeyondCountIsZero(const Array<T>& a)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(a.getData());
    for (int64_t i = static_cast<int64_t>(a.size()) * static_cast<int64_t>(sizeof(T));
         i < a.getAllocatedSize() * static_cast<int64_t>(sizeof(T)); ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

std::vector<int> toVector(const Array<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

template <typename T>
std::vector<T*> toVector(const Array<T*>& a)
{
    return std::vector<T*>(a.begin(), a.end());
}

Array<int> arrayOf(std::initializer_list<int> values)
{
    Array<int> a;
    for (int v : values)
        a.append(v);
    return a;
}

} // namespace

// ---------------------------------------------------------------- Array: construction and growth

TEST(Array, DefaultAllocatesSixteenZeroedElements)
{
    Array<int> a;
    EXPECT_EQ(a.size(), 0);
    // The default constructor allocates 16 elements before anything is added.
    EXPECT_EQ(a.getAllocatedSize(), 16);
    EXPECT_TRUE(storageBeyondCountIsZero(a));
}

TEST(Array, CapacityConstructor)
{
    Array<int> a(5);
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.getAllocatedSize(), 5);
    EXPECT_TRUE(storageBeyondCountIsZero(a));

    // A capacity of zero allocates nothing and leaves the data pointer null; a negative capacity
    // is treated the same way.
    Array<int> none(0);
    EXPECT_EQ(none.getAllocatedSize(), 0);
    EXPECT_EQ(none.getData(), nullptr);
    Array<int> negative(-3);
    EXPECT_EQ(negative.getAllocatedSize(), 0);
}

TEST(Array, SeventeenAppendsGrowDefaultToTwentySix)
{
    Array<int> a;
    // Sixteen appends fill the default storage exactly. The seventeenth needs 17, and 17 * 3 / 2 +
    // 1 = 26.
    for (int i = 0; i < 16; ++i)
        a.append(i);
    EXPECT_EQ(a.getAllocatedSize(), 16);
    a.append(16);
    EXPECT_EQ(a.size(), 17);
    EXPECT_EQ(a.getAllocatedSize(), 26);

    while (!a.isEmpty())
        a.removeLast();
    EXPECT_EQ(a.getAllocatedSize(), 26) << "removal never shrinks the storage";
    EXPECT_TRUE(storageBeyondCountIsZero(a));

    // Unlike the removals, clear frees the storage. The next append then needs 1, and 1 * 3 / 2 +
    // 1 = 2.
    a.clear();
    EXPECT_EQ(a.getAllocatedSize(), 0);
    EXPECT_EQ(a.size(), 0);
    a.append(1);
    EXPECT_EQ(a.getAllocatedSize(), 2);
}

TEST(Array, SuccessiveAppendsFromEmptyFollowTheGrowthRule)
{
    // Starting from nothing, each growth allocates needed * 3 / 2 + 1, with needed one past the
    // current size: 1 -> 2, 3 -> 5, 6 -> 10, 11 -> 17, 18 -> 28, 29 -> 44.
    Array<int> a(0);
    std::vector<int64_t> allocations;
    for (int i = 0; i < 40; ++i)
    {
        const int64_t before = a.getAllocatedSize();
        a.append(i);
        if (a.getAllocatedSize() != before)
            allocations.push_back(a.getAllocatedSize());
    }
    EXPECT_EQ(allocations, (std::vector<int64_t>{2, 5, 10, 17, 28, 44}));
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(a[i], i);
    EXPECT_TRUE(storageBeyondCountIsZero(a));
}

TEST(Array, BulkInsertionGrowsOnceForAll)
{
    // Room for four with one element used; adding ten at once needs 11, which exceeds 4, so the
    // storage grows once instead of step by step.
    Array<int> a(4);
    a.append(1);
    Array<int> more(0);
    for (int i = 0; i < 10; ++i)
        more.append(100 + i);
    a.addAll(more); // needed 11 -> 11 * 3 / 2 + 1 = 17
    EXPECT_EQ(a.getAllocatedSize(), 17);
    EXPECT_EQ(a.size(), 11);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[10], 109);
}

TEST(Array, SetSizeGrowsWithZeroElementsAndShrinksWithoutFreeing)
{
    Array<int> a(0);
    a.append(7);
    a.setSize(4); // needed 4 -> 7
    EXPECT_EQ(a.size(), 4);
    EXPECT_EQ(a.getAllocatedSize(), 7);
    EXPECT_EQ(toVector(a), (std::vector<int>{7, 0, 0, 0}));
    // Shrinking keeps the allocation of 7 and zeroes the slots it gives up.
    a.setSize(1);
    EXPECT_EQ(a.size(), 1);
    EXPECT_EQ(a.getAllocatedSize(), 7);
    EXPECT_TRUE(storageBeyondCountIsZero(a));
}

TEST(Array, CopyTakesCountAndAllocatedCount)
{
    Array<int> a(0);
    for (int i = 0; i < 3; ++i)
        a.append(i); // allocations 2, 5
    // The copy keeps the source's allocation of 5, not just room for its 3 elements.
    Array<int> b(a);
    EXPECT_EQ(b.size(), 3);
    EXPECT_EQ(b.getAllocatedSize(), 5);
    EXPECT_TRUE(b.equals(a));
    b.set(0, 42);
    EXPECT_EQ(a[0], 0) << "copies are independent";
    EXPECT_FALSE(b.equals(a));

    Array<int> c;
    c = a;
    EXPECT_TRUE(c == a);
    EXPECT_EQ(c.getAllocatedSize(), 5);
}

// ---------------------------------------------------------------- Array: operations

TEST(Array, InsertMovesTheTailUp)
{
    Array<int> a = arrayOf({1, 2, 4});
    // Inserting at index 2 of {1, 2, 4} shifts 4 up, giving {1, 2, 3, 4}. insertFirst then
    // prepends and add appends.
    EXPECT_TRUE(a.insert(2, 3));
    EXPECT_TRUE(a.insertFirst(0));
    EXPECT_TRUE(a.add(5));
    EXPECT_EQ(toVector(a), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(Array, InsertAllAtIndex)
{
    Array<int> a = arrayOf({1, 5});
    a.insertAll(1, arrayOf({2, 3, 4}));
    EXPECT_EQ(toVector(a), (std::vector<int>{1, 2, 3, 4, 5}));
    // An empty source leaves the array as it was.
    a.insertAll(0, Array<int>(0));
    EXPECT_EQ(a.size(), 5);
    // The source is the array itself. The result repeats the five elements as they stood before
    // the insertion, so nothing is read from slots already overwritten or moved by the growth.
    a.insertAll(5, a);
    EXPECT_EQ(toVector(a), (std::vector<int>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
}

TEST(Array, RemoveAtReturnsTheElementAndZeroesTheFreedSlot)
{
    Array<int> a = arrayOf({10, 20, 30});
    // Removing index 1 moves 30 down; the slot it left, index 2, must now be zero.
    EXPECT_EQ(a.removeAt(1), 20);
    EXPECT_EQ(toVector(a), (std::vector<int>{10, 30}));
    EXPECT_TRUE(storageBeyondCountIsZero(a));
    EXPECT_EQ(a.removeFirst(), 10);
    EXPECT_EQ(a.removeLast(), 30);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_TRUE(storageBeyondCountIsZero(a));
}

TEST(Array, RemoveRangeExclusiveAndInclusive)
{
    Array<int> a = arrayOf({0, 1, 2, 3, 4, 5, 6});
    // An exclusive end removes indices 1 and 2: {0, 1, 2, 3, 4, 5, 6} becomes {0, 3, 4, 5, 6}.
    a.removeRange(1, 3, false);
    EXPECT_EQ(toVector(a), (std::vector<int>{0, 3, 4, 5, 6}));
    // An inclusive end removes indices 1 through 3, which now hold 3, 4 and 5, leaving {0, 6}.
    a.removeRange(1, 3, true);
    EXPECT_EQ(toVector(a), (std::vector<int>{0, 6}));
    // An exclusive range from 1 to 1 is empty and removes nothing.
    a.removeRange(1, 1, false);
    EXPECT_EQ(toVector(a), (std::vector<int>{0, 6}));
    EXPECT_TRUE(storageBeyondCountIsZero(a));
}

TEST(Array, RemoveLastOccurrenceOnOneElement)
{
    Array<int> a = arrayOf({9});
    // The only element is also the last occurrence. Once the array is empty, a second search finds
    // nothing and returns false.
    EXPECT_TRUE(a.removeLastOccurrence(9));
    EXPECT_TRUE(a.isEmpty());
    EXPECT_FALSE(a.removeLastOccurrence(9));
}

TEST(Array, OccurrenceRemovals)
{
    Array<int> a = arrayOf({1, 2, 1, 3, 1});
    EXPECT_EQ(a.countOf(1), 3);
    EXPECT_TRUE(a.removeFirstOccurrence(1));
    EXPECT_EQ(toVector(a), (std::vector<int>{2, 1, 3, 1}));
    EXPECT_TRUE(a.removeLastOccurrence(1));
    EXPECT_EQ(toVector(a), (std::vector<int>{2, 1, 3}));
    EXPECT_FALSE(a.removeFirstOccurrence(7));

    Array<int> b = arrayOf({1, 2, 1, 3, 1});
    EXPECT_TRUE(b.removeAllOccurrences(1));
    EXPECT_EQ(toVector(b), (std::vector<int>{2, 3}));
    EXPECT_FALSE(b.removeAllOccurrences(1));

    // The value may live inside the array itself.
    Array<int> c = arrayOf({4, 5, 4, 4});
    // The argument refers into the array's own storage. All three 4s go even though the first
    // removal overwrites c[0], so the value is taken before anything moves.
    EXPECT_TRUE(c.removeAllOccurrences(c[0]));
    EXPECT_EQ(toVector(c), (std::vector<int>{5}));
}

TEST(Array, RemoveAllOfAndRetainAllOf)
{
    Array<int> a = arrayOf({1, 2, 3, 2, 4, 1});
    // Removes every element equal to any element of the argument, duplicates included.
    a.removeAllOf(arrayOf({1, 2}));
    EXPECT_EQ(toVector(a), (std::vector<int>{3, 4}));

    Array<int> b = arrayOf({1, 2, 3, 2, 4, 1});
    // Keeps only elements found in the argument, with their duplicates and order; an empty
    // argument leaves nothing.
    b.retainAllOf(arrayOf({2, 4}));
    EXPECT_EQ(toVector(b), (std::vector<int>{2, 2, 4}));
    b.retainAllOf(Array<int>());
    EXPECT_TRUE(b.isEmpty());
}

TEST(Array, ResetAllKeepsTheCount)
{
    int live = 0;
    {
        Array<Tracked> a;
        a.append(Tracked(1, &live));
        a.append(Tracked(2, &live));
        EXPECT_EQ(live, 2);
        // Each element is destroyed and left empty, a null payload, while the count stays at 2.
        a.resetAll();
        EXPECT_EQ(live, 0);
        EXPECT_EQ(a.size(), 2);
        EXPECT_TRUE(a[0].isEmpty());
        EXPECT_TRUE(a[1].isEmpty());
    }
    EXPECT_EQ(live, 0);
}

TEST(Array, MoveAndSwap)
{
    Array<int> a = arrayOf({0, 1, 2, 3, 4});
    // move(1, 3) takes the element at 1 and puts it at 3, shifting 2 and 3 down one place.
    a.move(1, 3);
    EXPECT_EQ(toVector(a), (std::vector<int>{0, 2, 3, 1, 4}));
    // Moving from the end to the front shifts every element before it up one place.
    a.move(4, 0);
    EXPECT_EQ(toVector(a), (std::vector<int>{4, 0, 2, 3, 1}));
    // A move onto its own index changes nothing.
    a.move(2, 2);
    EXPECT_EQ(toVector(a), (std::vector<int>{4, 0, 2, 3, 1}));
    a.swap(0, 4);
    EXPECT_EQ(toVector(a), (std::vector<int>{1, 0, 2, 3, 4}));
}

TEST(Array, NonTrivialElementsAreCopyConstructedAndDestroyedExactlyOnce)
{
    int live = 0;
    {
        Array<Tracked> a(0);
        for (int i = 0; i < 20; ++i)
            a.append(Tracked(i, &live)); // many reallocations: bytes move, nothing is re-constructed
        EXPECT_EQ(live, 20);
        // The inserted element adds one payload, and the append of a copy of a[0] adds another,
        // giving 22.
        a.insert(5, Tracked(100, &live));
        a.append(a[0]); // the source lives in the storage, which grows
        EXPECT_EQ(live, 22);
        EXPECT_EQ(a.getLast().value(), 0);
        EXPECT_EQ(a[5].value(), 100);

        // The element comes back by value. Its slot's payload and the returned temporary are both
        // gone once the statement ends, so the count drops to 21.
        EXPECT_EQ(a.removeAt(5).value(), 100);
        EXPECT_EQ(live, 21);
        // Removing indices 0 to 4 destroys five payloads, from 21 to 16. setSize(10) then destroys
        // the last six, from 16 to 10.
        a.removeRange(0, 5, false);
        EXPECT_EQ(live, 16);
        a.setSize(10);
        EXPECT_EQ(live, 10);
        // Growing adds empty elements, zero bytes that stand for a null payload, so no payload is
        // created.
        a.setSize(12);
        EXPECT_TRUE(a[11].isEmpty());
        EXPECT_EQ(live, 10);

        // Copying copy-constructs all 12 elements, but only the 10 with payloads add to the count.
        // The copy's clear destroys those 10 again.
        Array<Tracked> copy(a);
        EXPECT_EQ(live, 20);
        EXPECT_TRUE(copy.equals(a));
        copy.clear();
        EXPECT_EQ(live, 10);

        // Moves and swaps relocate bytes, so no element is constructed or destroyed.
        a.move(0, 9);
        a.swap(1, 2);
        EXPECT_EQ(live, 10);
        // The argument again refers into the storage. The count drops by one, so exactly one
        // element held that value.
        EXPECT_TRUE(a.removeAllOccurrences(a[9]));
        EXPECT_EQ(live, 9);
        EXPECT_TRUE(storageBeyondCountIsZero(a));
    }
    EXPECT_EQ(live, 0);
}

TEST(Array, ElementsWithoutEqualityCompareAsBytes)
{
    // Plain has no operator==, so equals and countOf compare each element's raw bytes.
    struct Plain
    {
        int a;
        int b;
    };
    Array<Plain> x;
    x.append(Plain{1, 2});
    Array<Plain> y(x);
    EXPECT_TRUE(x.equals(y));
    EXPECT_EQ(x.countOf(Plain{1, 2}), 1);
    y.set(0, Plain{1, 3});
    EXPECT_FALSE(x.equals(y));
}

// ---------------------------------------------------------------- PointersArray

TEST(PointersArray, NullIsAnOrdinaryElementAndCopiesAreShallow)
{
    int a = 1, b = 2;
    PointersArray<int> p;
    p.append(&a);
    // A null pointer is stored, counted and found like any other pointer.
    p.append(nullptr);
    p.append(&b);
    EXPECT_EQ(p.size(), 3);
    EXPECT_EQ(p.indexOf(nullptr), 1);
    // The copy holds the same pointers; nothing they point to is copied.
    PointersArray<int> q(p);
    EXPECT_EQ(q[0], &a);
    EXPECT_TRUE(q.equals(p));
}

TEST(PointersArray, MoveCompactingWithoutHoleIsMove)
{
    int v[5];
    PointersArray<int> p;
    for (int& x : v)
        p.append(&x);
    // With no null element, the hole search finds nothing, so this is an ordinary move from 4 to
    // 1. The next line moves the element back without the hole search.
    p.moveCompacting(4, 1, true);
    EXPECT_EQ(toVector(p), (std::vector<int*>{&v[0], &v[4], &v[1], &v[2], &v[3]}));
    p.moveCompacting(1, 4, false);
    EXPECT_EQ(toVector(p), (std::vector<int*>{&v[0], &v[1], &v[2], &v[3], &v[4]}));
}

TEST(PointersArray, MoveCompactingConsumesTheHoleMovingDown)
{
    int v[6];
    PointersArray<int> p;
    for (int& x : v)
        p.append(&x);
    p.set(2, nullptr); // A B _ D E F
    p.moveCompacting(4, 0, true);
    // Only A and B shift, into the hole; E goes to 0; position 4 becomes null.
    EXPECT_EQ(toVector(p), (std::vector<int*>{&v[4], &v[0], &v[1], &v[3], nullptr, &v[5]}));

    // Without useHole the same move shifts everything between.
    PointersArray<int> q;
    for (int& x : v)
        q.append(&x);
    q.set(2, nullptr);
    q.moveCompacting(4, 0, false);
    EXPECT_EQ(toVector(q), (std::vector<int*>{&v[4], &v[0], &v[1], nullptr, &v[3], &v[5]}));
}

TEST(PointersArray, MoveCompactingConsumesTheHoleMovingUp)
{
    int v[6];
    PointersArray<int> p;
    for (int& x : v)
        p.append(&x);
    p.set(3, nullptr); // A B C _ E F
    p.moveCompacting(1, 5, true);
    // Searching from 5 down: the hole at 3; E and F shift down into it; B goes to 5.
    EXPECT_EQ(toVector(p), (std::vector<int*>{&v[0], nullptr, &v[2], &v[4], &v[5], &v[1]}));
}

TEST(PointersArray, MoveCompactingHoleAtTheTarget)
{
    int v[4];
    PointersArray<int> p;
    for (int& x : v)
        p.append(&x);
    p.set(0, nullptr); // _ B C D
    // The hole is the target itself. D takes index 0, B and C stay where they are, and index 3,
    // which D left, becomes null.
    p.moveCompacting(3, 0, true);
    EXPECT_EQ(toVector(p), (std::vector<int*>{&v[3], &v[1], &v[2], nullptr}));
}

TEST(PointersArray, SetCountTouchesNoElement)
{
    int a = 1;
    PointersArray<int> p(0);
    p.append(&a);
    p.setCount(3); // needed 3 > 2 -> 5
    EXPECT_EQ(p.size(), 3);
    EXPECT_EQ(p.getAllocatedSize(), 5);
    EXPECT_EQ(p[0], &a);
    // The new slots read null because the storage beyond the count was zero.
    EXPECT_EQ(p[1], nullptr);
    // Lowering the count leaves the bytes alone, so raising it again brings &a back.
    p.setCount(0);
    EXPECT_EQ(p.size(), 0);
    EXPECT_EQ(p.getData()[0], &a) << "setCount leaves the element bytes alone";
    p.setCount(1);
    EXPECT_EQ(p[0], &a);
}

// ---------------------------------------------------------------- OwnedPointersArray

TEST(OwnedPointersArray, SetSizeDeletesExactlyTheSurplus)
{
    int deletions = 0;
    OwnedPointersArray<Counted> owned;
    for (int i = 0; i < 5; ++i)
        owned.add(new Counted(&deletions, i));
    // Only the three elements past the new size are deleted, and their slots are zeroed.
    owned.setSize(2);
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(owned.size(), 2);
    EXPECT_EQ(owned[0]->id, 0);
    EXPECT_EQ(owned[1]->id, 1);
    EXPECT_TRUE(storageBeyondCountIsZero(owned));
    owned.setSize(10);
    EXPECT_EQ(owned.size(), 2) << "a larger size changes nothing";
    EXPECT_EQ(deletions, 3);
}

TEST(OwnedPointersArray, SetWithTheSamePointerDeletesNothing)
{
    int deletions = 0;
    OwnedPointersArray<Counted> owned;
    Counted* first = new Counted(&deletions);
    owned.add(first);
    // Setting the pointer already there returns false and deletes nothing. Deleting it would leave
    // the array holding a freed object.
    EXPECT_FALSE(owned.set(0, first));
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(owned[0], first);
    EXPECT_TRUE(owned.set(0, new Counted(&deletions)));
    EXPECT_EQ(deletions, 1) << "the replaced element is deleted";
    // Setting null deletes the element that was there, and the slot then stays null.
    EXPECT_TRUE(owned.set(0, nullptr));
    EXPECT_EQ(deletions, 2);
    EXPECT_TRUE(owned.set(0, new Counted(&deletions)));
    EXPECT_EQ(deletions, 2) << "replacing null deletes nothing";
}

TEST(OwnedPointersArray, RemovalsDeleteAndReturnNull)
{
    int deletions = 0;
    OwnedPointersArray<Counted> owned;
    std::vector<Counted*> items;
    for (int i = 0; i < 8; ++i)
    {
        items.push_back(new Counted(&deletions, i));
        owned.add(items.back());
    }
    // Every removal deletes the element and returns null rather than a pointer to freed memory.
    EXPECT_EQ(owned.removeAt(0), nullptr);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(owned.removeFirst(), nullptr);
    EXPECT_EQ(owned.removeLast(), nullptr);
    EXPECT_EQ(deletions, 3);
    EXPECT_TRUE(owned.removeFirstOccurrence(items[3]));
    EXPECT_EQ(deletions, 4);
    owned.removeRange(0, 1, true); // items 2 and 4
    EXPECT_EQ(deletions, 6);
    EXPECT_EQ(owned.size(), 2);
    EXPECT_EQ(owned[0]->id, 5);
    EXPECT_EQ(owned[1]->id, 6);
}

TEST(OwnedPointersArray, RemoveAllOfAndRetainAllOfDelete)
{
    int deletions = 0;
    OwnedPointersArray<Counted> owned;
    std::vector<Counted*> items;
    for (int i = 0; i < 6; ++i)
    {
        items.push_back(new Counted(&deletions, i));
        owned.add(items.back());
    }
    PointersArray<Counted> some;
    some.add(items[1]);
    some.add(items[4]);
    // Items 1 and 4 match and are deleted, leaving 0, 2, 3 and 5.
    owned.removeAllOf(some);
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(owned.size(), 4);

    PointersArray<Counted> keep;
    keep.add(items[0]);
    keep.add(items[5]);
    // Items 2 and 3 are not in keep and are deleted, so the count reaches 4 and only items 0 and 5
    // are left.
    owned.retainAllOf(keep);
    EXPECT_EQ(deletions, 4);
    EXPECT_EQ(toVector(owned), (std::vector<Counted*>{items[0], items[5]}));
}

TEST(OwnedPointersArray, ClearDeletesAndKeepsStorage)
{
    int deletions = 0;
    OwnedPointersArray<Counted> owned;
    for (int i = 0; i < 20; ++i)
        owned.add(new Counted(&deletions));
    // The null element counts toward the size of 21, which fits in the 26 allocated after the
    // seventeenth add. clear deletes only the 20 real objects and, unlike Array::clear, keeps the
    // allocation.
    owned.add(nullptr);
    EXPECT_EQ(owned.getAllocatedSize(), 26);
    owned.clear();
    EXPECT_EQ(deletions, 20);
    EXPECT_EQ(owned.size(), 0);
    EXPECT_EQ(owned.getAllocatedSize(), 26);
    EXPECT_TRUE(storageBeyondCountIsZero(owned));
}

TEST(OwnedPointersArray, DestructorDeletesThroughVirtualDestructor)
{
    int deletions = 0;
    DerivedCounted::derivedDeletions = 0;
    {
        OwnedPointersArray<Counted> owned;
        // The null element between the two objects is skipped when the owner is destroyed.
        owned.add(new DerivedCounted(&deletions));
        owned.add(nullptr);
        owned.add(new Counted(&deletions));
    }
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(DerivedCounted::derivedDeletions, 1);
}

TEST(OwnedPointersArray, AddAllTakesOwnershipOfEach)
{
    int deletions = 0;
    {
        PointersArray<Counted> loose;
        loose.add(new Counted(&deletions));
        loose.add(new Counted(&deletions));
        OwnedPointersArray<Counted> owner;
        // The loose array deletes nothing of its own. Both deletions come from the owner, which
        // now holds the pointers.
        EXPECT_TRUE(owner.addAll(loose));
        EXPECT_EQ(owner.size(), 2);
    }
    EXPECT_EQ(deletions, 2);
}

TEST(OwnedPointersArray, ConstElementsAndSetCountShrinkDelete)
{
    int deletions = 0;
    {
        OwnedPointersArray<const Counted> owned;
        for (int i = 0; i < 4; ++i)
            owned.add(new Counted(&deletions));
        // Shrinking the count deletes the three surplus objects. Growing again adds null slots, so
        // only one object is left to delete at the end of the scope.
        owned.setCount(1);
        EXPECT_EQ(deletions, 3);
        owned.setCount(3);
        EXPECT_EQ(owned.size(), 3);
        EXPECT_EQ(owned[1], nullptr);
    }
    EXPECT_EQ(deletions, 4);
}

// ---------------------------------------------------------------- Sets

TEST(Set, RefusesDuplicatesAndKeepsInsertionOrder)
{
    int a = 0, b = 0, c = 0;
    // Elements keep the order they were added in. add and append return false for a pointer
    // already present and leave the set unchanged.
    Set<int*> s;
    EXPECT_TRUE(s.add(&b));
    EXPECT_TRUE(s.add(&a));
    EXPECT_FALSE(s.add(&b));
    EXPECT_TRUE(s.append(&c));
    EXPECT_FALSE(s.append(&a));
    EXPECT_EQ(toVector(s), (std::vector<int*>{&b, &a, &c}));

    // insert and insertFirst refuse a present pointer too; they do not move it.
    EXPECT_FALSE(s.insert(0, &c)) << "insert at 0 of a present pointer";
    EXPECT_FALSE(s.insertFirst(&a));
    EXPECT_EQ(toVector(s), (std::vector<int*>{&b, &a, &c}));
    EXPECT_EQ(s.size(), 3);
}

TEST(Set, AddAllIsTrueOnlyIfEveryElementWasAdded)
{
    int a = 0, b = 0, c = 0;
    PointersSet<int> s;
    s.add(&a);
    Array<int*> values;
    values.add(&b);
    values.add(&a);
    values.add(&c);
    // b and c are added, but a was already present, so the result is false. Adding nothing is
    // true.
    EXPECT_FALSE(s.addAll(values));
    EXPECT_EQ(toVector(s), (std::vector<int*>{&a, &b, &c}));
    Array<int*> none;
    EXPECT_TRUE(s.addAll(none));

    PointersSet<int> copy(s);
    EXPECT_TRUE(copy.equals(s));
}

TEST(Set, AddGoesThroughTheSetRuleViaTheBase)
{
    int a = 0;
    PointersSet<int> s;
    // The set rule holds through a reference to the base Array, so the base's add and insert reach
    // the set's versions.
    Array<int*>& base = s;
    EXPECT_TRUE(base.add(&a));
    EXPECT_FALSE(base.add(&a));
    EXPECT_FALSE(base.insert(0, &a));
    EXPECT_EQ(s.size(), 1);
}

TEST(OwnedPointersSet, OwnsLikeTheOwnedArray)
{
    int deletions = 0;
    {
        OwnedPointersSet<Counted> owned;
        Counted* x = new Counted(&deletions, 1);
        Counted* y = new Counted(&deletions, 2);
        EXPECT_TRUE(owned.add(x));
        EXPECT_FALSE(owned.add(x));
        EXPECT_FALSE(owned.insert(0, x));
        EXPECT_TRUE(owned.add(y));
        // Setting y over itself deletes nothing. Replacing it with a new object deletes y.
        EXPECT_FALSE(owned.set(1, y));
        EXPECT_EQ(deletions, 0);
        EXPECT_TRUE(owned.set(1, new Counted(&deletions, 3)));
        EXPECT_EQ(deletions, 1);
        // removeAt deletes x, which brings the count to 2. clear later deletes the three objects
        // held then, making 5, and the last two are deleted at the end of the scope, making 7.
        EXPECT_EQ(owned.removeAt(0), nullptr);
        EXPECT_EQ(deletions, 2);
        owned.add(new Counted(&deletions, 4));
        owned.add(new Counted(&deletions, 5));
        owned.clear();
        EXPECT_EQ(deletions, 5);
        EXPECT_EQ(owned.size(), 0);
        owned.add(new Counted(&deletions, 6));
        owned.add(new Counted(&deletions, 7));
    }
    EXPECT_EQ(deletions, 7);
}

// ---------------------------------------------------------------- LinkedList

TEST(LinkedList, NewestFirstAndPositionsInInsertionOrder)
{
    LinkedList<char> list;
    // Each add puts the node at the head, so the first node is the newest. get counts from the
    // last node, so index 0 is the oldest value.
    list.add('a');
    list.add('b');
    list.add('c');
    ASSERT_EQ(list.size(), 3);

    std::string fromFirst;
    for (auto* n = list.getFirstNode(); n != nullptr; n = n->next)
        fromFirst += n->value;
    EXPECT_EQ(fromFirst, "cba");

    std::string insertionOrder;
    for (auto* n = list.getLastNode(); n != nullptr; n = n->previous)
        insertionOrder += n->value;
    EXPECT_EQ(insertionOrder, "abc");

    EXPECT_EQ(list.get(0), 'a');
    EXPECT_EQ(list.get(1), 'b');
    EXPECT_EQ(list.get(2), 'c');
}

TEST(LinkedList, RemoveAllClearAndCopy)
{
    LinkedList<int> list;
    for (int v : {1, 2, 1, 3, 1})
        list.add(v);
    LinkedList<int> copy(list);
    // removeAll takes out every matching value and returns false when none is left. The end nodes
    // are relinked so nothing points past the ends.
    EXPECT_TRUE(list.removeAll(1));
    EXPECT_FALSE(list.removeAll(1));
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(list.get(0), 2);
    EXPECT_EQ(list.get(1), 3);
    EXPECT_EQ(list.getFirstNode()->previous, nullptr);
    EXPECT_EQ(list.getLastNode()->next, nullptr);

    // The copy was taken before the removal and still holds all five values in the same positions.
    ASSERT_EQ(copy.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(copy.get(i), (std::vector<int>{1, 2, 1, 3, 1})[i]);
    EXPECT_TRUE(copy.contains(3));

    // After clear both end pointers are null and the list can be filled again.
    copy.clear();
    EXPECT_EQ(copy.size(), 0);
    EXPECT_EQ(copy.getFirstNode(), nullptr);
    EXPECT_EQ(copy.getLastNode(), nullptr);
    copy.add(4);
    EXPECT_EQ(copy.get(0), 4);
}

// ---------------------------------------------------------------- HashMap

namespace {

// A test-local key type with its own hash generator.
struct NameKey
{
    std::string text;
    bool operator==(const NameKey& other) const { return text == other.text; }
};

struct NameKeyHash
{
    // Each byte is added to h * 31. The unsigned arithmetic wraps on overflow instead of being
    // undefined.
    static int32_t generateHash(const NameKey& key)
    {
        uint32_t h = 0;
        for (char c : key.text)
            h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        return static_cast<int32_t>(h);
    }
};

// Records the hook calls of a map.
class RecordingMap : public HashMap<int, int>
{
public:
    using HashMap<int, int>::HashMap;

    void entryAccessed(Entry* e) override { log.push_back("accessed " + std::to_string(e->key)); }
    void entryAdded(Entry* e) override { log.push_back("added " + std::to_string(e->key)); }
    void entryUpdated(Entry* e) override
    {
        log.push_back("updated " + std::to_string(e->key) + "=" + std::to_string(e->value));
    }
    void entryRemoved(Entry* e) override { log.push_back("removed " + std::to_string(e->key)); }
    // Logs the new bucket count, then calls the base so the rehash still takes place.
    void rehash(int32_t bucketCount) override
    {
        log.push_back("rehash " + std::to_string(bucketCount));
        HashMap<int, int>::rehash(bucketCount);
    }

    std::vector<std::string> log;
};

// Keys in the order forEachEntry visits them, which exposes the bucket layout and each chain's
// order.
template <typename K, typename V, typename H>
std::vector<K> keysInBucketOrder(const HashMap<K, V, H>& map)
{
    std::vector<K> keys;
    map.forEachEntry([&](const typename HashMap<K, V, H>::Entry& e) { keys.push_back(e.key); });
    return keys;
}

} // namespace

TEST(HashMap, ConstructionRoundsToPowerOfTwo)
{
    // The threshold is the bucket count times the load factor: 16 * 0.75 = 12.
    HashMap<int, int> standard(16, 0.75f);
    EXPECT_EQ(standard.getBucketCount(), 16);
    EXPECT_EQ(standard.getThreshold(), 12);
    EXPECT_FLOAT_EQ(standard.getLoadFactor(), 0.75f);

    // Bucket counts round up to a power of two: 10 becomes 16, and 17 becomes 32 with threshold 32
    // * 0.5 = 16. One bucket gives 0.75, truncated to a threshold of 0.
    HashMap<int, int> odd(10, 0.75f);
    EXPECT_EQ(odd.getBucketCount(), 16);
    HashMap<int, int> seventeen(17, 0.5f);
    EXPECT_EQ(seventeen.getBucketCount(), 32);
    EXPECT_EQ(seventeen.getThreshold(), 16);
    HashMap<int, int> one(1, 0.75f);
    EXPECT_EQ(one.getBucketCount(), 1);
    EXPECT_EQ(one.getThreshold(), 0);
}

TEST(HashMap, ThirteenthKeyDoublesTheBuckets)
{
    HashMap<int, int> map(16, 0.75f);
    // Twelve new keys reach the threshold without growing the table.
    for (int k = 0; k < 12; ++k)
        EXPECT_TRUE(map.put(k, k * 10));
    EXPECT_EQ(map.size(), 12);
    EXPECT_EQ(map.getBucketCount(), 16);
    EXPECT_EQ(map.getThreshold(), 12);

    // Putting an existing key replaces its value, returns false and neither counts nor grows.
    EXPECT_FALSE(map.put(5, 555)) << "re-putting an existing key";
    EXPECT_EQ(map.size(), 12);
    EXPECT_EQ(map.getBucketCount(), 16);

    // A new key put while the count already stands at the threshold of 12 doubles the buckets to
    // 32, with threshold 32 * 0.75 = 24.
    EXPECT_TRUE(map.put(12, 120));
    EXPECT_EQ(map.size(), 13);
    EXPECT_EQ(map.getBucketCount(), 32);
    EXPECT_EQ(map.getThreshold(), 24);

    for (int k = 0; k < 13; ++k)
    {
        ASSERT_NE(map.get(k), nullptr);
        // Key 5 holds the 555 that replaced it.
        EXPECT_EQ(*map.get(k), k == 5 ? 555 : k * 10);
    }
    EXPECT_EQ(map.get(99), nullptr);
    EXPECT_EQ(map.getOr(99, -1), -1);
}

TEST(HashMap, IntKeyAndItsNegativeShareABucket)
{
    HashMap<int, int> map(16, 0.75f);
    // For each of these keys, the key and its negation map to the same bucket.
    for (int k : {1, 7, 12345, 1 << 20, 2147483647})
        EXPECT_EQ(map.indexOfKey(k), map.indexOfKey(-k)) << k;
    // 37 and -37 therefore collide, and each put adds its entry at the head of the shared chain.
    map.put(37, 1);
    map.put(-37, 2);
    const int index = map.indexOfKey(37);
    ASSERT_NE(map.getBucket(index), nullptr);
    ASSERT_NE(map.getBucket(index)->next, nullptr);
    EXPECT_EQ(map.getBucket(index)->key, -37) << "the newest entry heads the chain";
    EXPECT_EQ(map.getBucket(index)->next->key, 37);
    EXPECT_EQ(*map.get(37), 1);
    EXPECT_EQ(*map.get(-37), 2);
    // The default generator returns the smallest int unchanged.
    EXPECT_EQ(DefaultHashGenerator::generateHash(-2147483647 - 1), -2147483647 - 1);
}

TEST(HashMap, BucketIndexAlgorithm)
{
    // Worked through by hand: h = 1000000, n = 16: m = 0 -> 0.
    EXPECT_EQ((HashMap<int, int>::bucketIndex(1000000, 16)), 0);
    // h = 4096 + 5, n = 8192: m = 4101; a = 4101 ^ 1 ^ 0 = 4100;
    // a = 4100 ^ 32 ^ 256 = 4388; 4388 & 8191 = 4388.
    EXPECT_EQ((HashMap<int, int>::bucketIndex(4101, 8192)), 4388);
    // A negative hash: m = -5 % 16 = -5; a = -5 ^ -1 ^ -1 = -5; a = -5 ^ -1 ^ -1 = -5; -5 & 15 = 11.
    EXPECT_EQ((HashMap<int, int>::bucketIndex(-5, 16)), 11);
}

TEST(HashMap, RemoveAndClear)
{
    // A default-constructed map takes twenty keys.
    HashMap<int, int> map;
    for (int k = 0; k < 20; ++k)
        map.put(k, k);
    EXPECT_TRUE(map.remove(3));
    EXPECT_FALSE(map.remove(3));
    EXPECT_FALSE(map.contains(3));
    EXPECT_EQ(map.size(), 19);
    const int buckets = map.getBucketCount();
    // clear empties every bucket but keeps the bucket count, and the map can be used again
    // afterwards.
    map.clear();
    EXPECT_EQ(map.size(), 0);
    EXPECT_EQ(map.getBucketCount(), buckets);
    for (int b = 0; b < buckets; ++b)
        EXPECT_EQ(map.getBucket(b), nullptr);
    map.put(1, 1);
    EXPECT_EQ(*map.get(1), 1);
}

TEST(HashMap, HooksAreCalled)
{
    RecordingMap map(2, 0.75f); // 2 buckets, threshold 1
    map.put(1, 10);
    map.put(1, 11);
    map.put(2, 20); // count before is 1 >= 1: rehash to 4
    ASSERT_NE(map.getEntry(2), nullptr);
    // The hook is public, so it can be called here directly; it is logged like any other access.
    map.entryAccessed(map.getEntry(2));
    map.remove(1);
    // Removing an absent key calls no hook.
    map.remove(7);
    // clear calls entryRemoved for each entry still present, here only key 2.
    map.clear();
    EXPECT_EQ(map.log, (std::vector<std::string>{"added 1", "updated 1=11", "added 2", "rehash 4", "accessed 2",
                                                  "removed 1", "removed 2"}));
    // The rehash left 4 buckets, and the threshold is 4 * 0.75 = 3.
    EXPECT_EQ(map.getBucketCount(), 4);
    EXPECT_EQ(map.getThreshold(), 3);
}

TEST(HashMap, RehashReinsertsChainsHeadToTail)
{
    // With one bucket every key shares the chain; pushing at the head reverses it,
    // and re-inserting head to tail into one bucket reverses it again.
    HashMap<int, int> map(1, 100.0f);
    for (int k = 1; k <= 4; ++k)
        map.put(k, k);
    EXPECT_EQ(keysInBucketOrder(map), (std::vector<int>{4, 3, 2, 1}));
    map.rehash(1);
    EXPECT_EQ(keysInBucketOrder(map), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(map.size(), 4);
    // An explicit rehash to 8 recomputes the threshold as 8 * 100 = 800 and keeps every entry.
    map.rehash(8);
    EXPECT_EQ(map.getBucketCount(), 8);
    EXPECT_EQ(map.getThreshold(), 800);
    EXPECT_EQ(map.size(), 4);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(*map.get(k), k);
}

TEST(HashMap, CopyKeepsBucketsThresholdAndChainOrder)
{
    HashMap<int, int> map(4, 0.75f);
    // Forty keys from -17 to 100 in steps of 3, which grow the table from 4 buckets several times.
    for (int k = 0; k < 40; ++k)
        map.put(k * 3 - 17, k);
    HashMap<int, int> copy(map);
    EXPECT_EQ(copy.getBucketCount(), map.getBucketCount());
    EXPECT_EQ(copy.getThreshold(), map.getThreshold());
    EXPECT_EQ(copy.size(), map.size());
    EXPECT_EQ(keysInBucketOrder(copy), keysInBucketOrder(map));
    // Changing the copy's entry leaves the original's value at 0.
    copy.put(-17, 99);
    EXPECT_EQ(*map.get(-17), 0) << "entries are copied, not shared";

    HashMap<int, int> assigned;
    assigned = map;
    EXPECT_EQ(keysInBucketOrder(assigned), keysInBucketOrder(map));
}

TEST(HashMap, CustomKeyTypeAndGenerator)
{
    HashMap<NameKey, int, NameKeyHash> map;
    map.put(NameKey{"Gain"}, 1);
    map.put(NameKey{"Bass"}, 2);
    // The second put of an equal key replaces its value, so the map holds two entries.
    map.put(NameKey{"Gain"}, 3);
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(*map.get(NameKey{"Gain"}), 3);
    EXPECT_EQ(*map.get(NameKey{"Bass"}), 2);
    EXPECT_EQ(map.get(NameKey{"Treble"}), nullptr);
    // Non-ASCII bytes hash as signed values: "\xc3\xa9" -> (-61) * 31 + (-87).
    EXPECT_EQ(NameKeyHash::generateHash(NameKey{"\xc3\xa9"}), -61 * 31 - 87);
    // A negative hash still lands in range.
    const int index = map.indexOfKey(NameKey{"\xc3\xa9"});
    // The bucket index stays within 0 and the bucket count even for a negative hash.
    EXPECT_GE(index, 0);
    EXPECT_LT(index, map.getBucketCount());
}
