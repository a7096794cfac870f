/*
 * Exercises Variant, a tagged value holding null, bool, int, double, String, an Array of Variants
 * or an object kept as an ordered Array of NamedVariant name/value pairs. The tests pin its
 * 16-byte layout, how construction and assignment choose the type, strict type-and-value equality,
 * deep copies, lookups that fall back to the shared Variant::null(), member order, getters that
 * tolerate the wrong type, and display text. The helper text() turns a String into std::string,
 * with a marker when it has no text. The helper makeObject() builds the same three-member object
 * on every call, so separate calls compare equal.
 */
#include "core/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

using namespace tarvex;

namespace {

std::string text(const String& s)
{
    return s.hasText() ? std::string(s.toRawUTF8()) : std::string("<no text>");
}

// { "Name" : "Default", "Gain" : 0.5, "List" : [ 1, "two" ] }
Variant makeObject()
{
    // Member order is fixed here: Name is index 0, Gain is 1 and List is 2. Later tests rely on
    // this when they reach into getObject()[2].
    Variant object(Variant::TypeObject);
    object.setMember("Name", "Default");
    object.setMember("Gain", 0.5);
    Variant list(Variant::TypeArray);
    list.getArray().append(1);
    list.getArray().append("two");
    object.setMember("List", list);
    return object;
}

} // namespace

TEST(VariantTest, LayoutIsTagAndPayloadAndZeroBytesAreNull)
{
    // NamedVariant must add no padding beyond its String name and its Variant value.
    EXPECT_EQ(sizeof(Variant), 16u);
    EXPECT_EQ(sizeof(NamedVariant), sizeof(String) + sizeof(Variant));

    // All-zero storage viewed as a Variant must read as null, so zero-filled memory already holds
    // a valid null value.
    alignas(Variant) unsigned char bytes[sizeof(Variant)];
    std::memset(bytes, 0, sizeof(bytes));
    const Variant& zeroed = *reinterpret_cast<const Variant*>(bytes);
    EXPECT_TRUE(zeroed.isNull());
    EXPECT_EQ(text(zeroed.toString()), "<var::null>");
}

TEST(VariantTest, ConstructionGivesTypeAndPayload)
{
    EXPECT_TRUE(Variant().isNull());
    EXPECT_TRUE(Variant(true).getBool());
    EXPECT_EQ(Variant(-7).getInt(), -7);
    EXPECT_EQ(Variant(0.25).getDouble(), 0.25);

    // A float argument is widened to a double Variant. The comparison uses the float's exact
    // widened value, which is not the same as 0.1 written as a double.
    const Variant widened(0.1f);
    ASSERT_TRUE(widened.isDouble());
    EXPECT_EQ(widened.getDouble(), static_cast<double>(0.1f));

    EXPECT_EQ(text(Variant("abc").getString()), "abc");
    // Non-ASCII text must survive the trip through String and toRawUTF8 byte for byte.
    EXPECT_EQ(text(Variant(String("ñ€")).getString()), "ñ€");

    Array<Variant> elements;
    elements.append(1);
    elements.append(2);
    const Variant array(elements);
    ASSERT_TRUE(array.isArray());
    EXPECT_EQ(array.getArray().size(), 2);

    Array<NamedVariant> members;
    members.append(NamedVariant("a", 1));
    const Variant object(members);
    ASSERT_TRUE(object.isObject());
    EXPECT_EQ(object["a"].getInt(), 1);

    // isNumber covers int and double only; a bool is not counted as a number.
    EXPECT_TRUE(Variant(1).isNumber());
    EXPECT_TRUE(Variant(1.0).isNumber());
    EXPECT_FALSE(Variant(true).isNumber());
}

TEST(VariantTest, TagAloneMakesTheEmptyValueOfItsType)
{
    // Each tag gives its type's zero value: false, 0, 0.0, a String without text, or an empty
    // container.
    EXPECT_TRUE(Variant(Variant::TypeNull).isNull());
    EXPECT_FALSE(Variant(Variant::TypeBool).getBool());
    EXPECT_TRUE(Variant(Variant::TypeBool).isBool());
    EXPECT_EQ(Variant(Variant::TypeInt).getInt(), 0);
    EXPECT_TRUE(Variant(Variant::TypeInt).isInt());
    EXPECT_EQ(Variant(Variant::TypeDouble).getDouble(), 0.0);
    EXPECT_TRUE(Variant(Variant::TypeDouble).isDouble());

    const Variant string(Variant::TypeString);
    ASSERT_TRUE(string.isString());
    EXPECT_FALSE(string.getString().hasText());

    const Variant object(Variant::TypeObject);
    ASSERT_TRUE(object.isObject());
    EXPECT_EQ(object.getObject().size(), 0);
    // Empty containers made from a tag still reserve 16 slots up front.
    // CopiesAreDeepAndIndependent relies on this when it appends a third element.
    EXPECT_EQ(object.getObject().getAllocatedSize(), 16);

    const Variant array(Variant::TypeArray);
    ASSERT_TRUE(array.isArray());
    EXPECT_EQ(array.getArray().size(), 0);
    EXPECT_EQ(array.getArray().getAllocatedSize(), 16);
}

TEST(VariantTest, EqualityFollowsTypeAndValue)
{
    struct Case
    {
        const char* what;
        Variant left;
        Variant right;
        bool equal;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Equality needs the same type and the same value. So 1 and 1.0 differ by type, two nulls are
    // unequal, NaN is unequal to itself, and two strings without text are unequal. Empty
    // containers, on the other hand, compare equal. Each case is checked through both == and != so
    // that the two operators cannot drift apart.
    const Case cases[] = {
        {"two nulls", Variant(), Variant(), false},
        {"null and false", Variant(), Variant(false), false},
        {"same booleans", Variant(true), Variant(true), true},
        {"different booleans", Variant(true), Variant(false), false},
        {"same integers", Variant(3), Variant(3), true},
        {"integer and equal double", Variant(1), Variant(1.0), false},
        {"same doubles", Variant(0.5), Variant(0.5), true},
        {"NaN", Variant(nan), Variant(nan), false},
        {"same texts", Variant("a"), Variant("a"), true},
        {"different texts", Variant("a"), Variant("b"), false},
        {"strings without text", Variant(Variant::TypeString), Variant(Variant::TypeString), false},
        {"empty objects", Variant(Variant::TypeObject), Variant(Variant::TypeObject), true},
        {"empty arrays", Variant(Variant::TypeArray), Variant(Variant::TypeArray), true},
        {"equal objects", makeObject(), makeObject(), true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
        EXPECT_EQ(c.left != c.right, !c.equal) << c.what;
    }
}

TEST(VariantTest, ObjectsCompareMemberByMemberInOrder)
{
    // Objects compare as ordered lists, so the same members added in a different order make
    // unequal objects.
    Variant ab(Variant::TypeObject);
    ab.setMember("a", 1);
    ab.setMember("b", 2);
    Variant ba(Variant::TypeObject);
    ba.setMember("b", 2);
    ba.setMember("a", 1);
    EXPECT_FALSE(ab == ba);

    // The same object is equal to itself even when a member (a null) is not.
    Variant withNull(Variant::TypeObject);
    withNull.setMember("n", Variant());
    EXPECT_TRUE(withNull == withNull);
    // The copy is a separate object, so its null member is compared against another null and the
    // whole comparison fails.
    EXPECT_FALSE(withNull == Variant(withNull));

    // One extra trailing member makes the objects unequal even though the shared prefix matches.
    Variant longer(ab);
    longer.setMember("c", 3);
    EXPECT_FALSE(ab == longer);

    Variant differentValue(ab);
    differentValue.setMember("b", 3);
    EXPECT_FALSE(ab == differentValue);

    EXPECT_TRUE(NamedVariant("x", 1) == NamedVariant("x", 1));
    EXPECT_FALSE(NamedVariant("x", 1) == NamedVariant("y", 1));
    // Empty names compare unequal, which matches the rule for strings without text.
    EXPECT_FALSE(NamedVariant(String(), 1) == NamedVariant(String(), 1));
}

TEST(VariantTest, CopiesAreDeepAndIndependent)
{
    Variant original = makeObject();
    // Index 2 is the List member from makeObject; after this line it holds 1, "two" and 3.
    original.getObject()[2].value.getArray().append(3); // allocated size stays 16
    const int64_t allocated = original["List"].getArray().getAllocatedSize();

    Variant copy(original);
    EXPECT_TRUE(copy == original);
    // The copy owns its own member array rather than sharing the original's.
    EXPECT_NE(&copy.getObject(), &original.getObject());
    // The copy keeps the original's reserved capacity, not just its size.
    EXPECT_EQ(copy["List"].getArray().getAllocatedSize(), allocated);

    copy.setMember("Name", "Changed");
    // These writes go through the copy's nested array and must not reach the original's List.
    copy.getObject()[2].value.getArray()[0] = 100;
    copy.getObject()[2].value.getArray().append(4);

    EXPECT_EQ(text(original["Name"].getString()), "Default");
    EXPECT_EQ(original["List"][0].getInt(), 1);
    EXPECT_EQ(original["List"].getArray().size(), 3);

    Variant assigned;
    assigned = original;
    // Removing from the source after the assignment shows that the value was copied, not linked.
    original.removeMember("List");
    EXPECT_EQ(assigned["List"].getArray().size(), 3);
}

TEST(VariantTest, AssignmentOfSameTypeKeepsThePayloadObject)
{
    Variant array(Variant::TypeArray);
    array.getArray().append(1);
    const Array<Variant>* before = &array.getArray();

    Array<Variant> replacement;
    replacement.append("x");
    replacement.append("y");
    array = replacement;
    // Assigning an array to an array Variant copies into the existing Array object, so the
    // payload's address stays the same. The same holds for objects further down.
    EXPECT_EQ(&array.getArray(), before);
    ASSERT_EQ(array.getArray().size(), 2);
    EXPECT_EQ(text(array[1].getString()), "y");

    Variant object = makeObject();
    const Array<NamedVariant>* objectBefore = &object.getObject();
    object = Variant(Variant::TypeObject);
    EXPECT_EQ(&object.getObject(), objectBefore);
    EXPECT_EQ(object.getObject().size(), 0);

    Variant changing("text");
    // A different type replaces the payload: string to int, then int to array, then array to
    // double.
    changing = 5;
    EXPECT_TRUE(changing.isInt());
    changing = replacement;
    EXPECT_TRUE(changing.isArray());
    changing = 2.5;
    EXPECT_EQ(changing.getDouble(), 2.5);
}

TEST(VariantTest, AssignmentFromInsideItselfIsSafe)
{
    Variant nested(Variant::TypeArray);
    Variant inner(Variant::TypeArray);
    inner.getArray().append("deep");
    nested.getArray().append(inner);

    nested = nested[0]; // the source lives in the payload being replaced
    ASSERT_TRUE(nested.isArray());
    EXPECT_EQ(text(nested[0].getString()), "deep");

    // The source is the Variant's own Array, which this assignment overwrites in place.
    nested = nested.getArray();
    EXPECT_EQ(text(nested[0].getString()), "deep");

    nested = nested[0]; // array -> string, source inside the array
    EXPECT_EQ(text(nested.getString()), "deep");

    Variant object = makeObject();
    // Object becomes array, and the source is one of the object's own members.
    object = object["List"];
    ASSERT_TRUE(object.isArray());
    EXPECT_EQ(object[0].getInt(), 1);

    Variant self = makeObject();
    // Self-assignment must leave the contents unchanged.
    self = self;
    EXPECT_TRUE(self == makeObject());
}

TEST(VariantTest, FailedLookUpsReturnTheSharedNull)
{
    const Variant object = makeObject();
    const Variant& list = object["List"];
    // Every failed lookup returns a reference to the one shared null, so callers can compare
    // addresses or call isNull(). The list has two elements, so both 2 and -1 are out of range.
    const Variant* shared = &Variant::null();

    EXPECT_EQ(list[0].getInt(), 1);
    EXPECT_EQ(&list[2], shared);
    EXPECT_EQ(&list[-1], shared);
    // An integer index on an object misses, as do a missing name, an empty name, and any name on a
    // non-object.
    EXPECT_EQ(&object[0], shared);
    EXPECT_EQ(&object["Missing"], shared);
    EXPECT_EQ(&object[String()], shared);
    EXPECT_EQ(&Variant(5)["Name"], shared);
    EXPECT_TRUE(Variant::null().isNull());
}

TEST(VariantTest, MemberOperationsKeepOrder)
{
    Variant object = makeObject();
    // Names match case-sensitively, and an empty name never matches.
    EXPECT_TRUE(object.hasMember("Gain"));
    EXPECT_FALSE(object.hasMember("gain"));
    EXPECT_FALSE(object.hasMember(String()));

    // Replacing keeps the position; a new name goes to the end.
    object.setMember("Name", "Other");
    // Because "Name" already exists, setMember writes in place. The new "Extra" lands at index 3,
    // after Name, Gain and List.
    object.setMember("Extra", true);
    const Array<NamedVariant>& members = object.getObject();
    ASSERT_EQ(members.size(), 4);
    EXPECT_EQ(text(members[0].name), "Name");
    EXPECT_EQ(text(members[0].value.getString()), "Other");
    EXPECT_EQ(text(members[3].name), "Extra");

    // Only the first of two equal names is seen, replaced and removed.
    object.getObject().append(NamedVariant("Gain", 9));
    // The duplicate was appended directly, bypassing setMember. Lookups and removeMember act on
    // the first match, so each removal reveals the next duplicate until none is left.
    EXPECT_EQ(object["Gain"].getDouble(), 0.5);
    EXPECT_TRUE(object.removeMember("Gain"));
    EXPECT_EQ(object["Gain"].getInt(), 9);
    EXPECT_TRUE(object.removeMember("Gain"));
    EXPECT_FALSE(object.removeMember("Gain"));
    EXPECT_EQ(object.getObject().size(), 3);

    // A value taken from the object itself.
    object.setMember("Copy", object["List"]);
    // The stored copy of List must still equal the List it was taken from.
    EXPECT_TRUE(object["Copy"] == object["List"]);

    Variant notObject(3);
    // On a non-object, setMember and removeMember return false and leave the value untouched.
    EXPECT_FALSE(notObject.setMember("a", 1));
    EXPECT_FALSE(notObject.removeMember("a"));
    EXPECT_EQ(notObject.getInt(), 3);
}

TEST(VariantTest, MismatchedGettersNeverCrash)
{
    const Variant number(4);
    // Getters for another type return that type's empty value instead of converting. An int gives
    // false, 0.0, no text and empty containers, and a double gives 0 from getInt.
    EXPECT_FALSE(number.getBool());
    EXPECT_EQ(number.getDouble(), 0.0);
    EXPECT_FALSE(number.getString().hasText());
    EXPECT_EQ(number.getObject().size(), 0);
    EXPECT_EQ(number.getArray().size(), 0);
    EXPECT_EQ(Variant(2.5).getInt(), 0);

    Variant filled(true);
    filled.getArray().append(1); // mutable access makes it an array first
    ASSERT_TRUE(filled.isArray());
    EXPECT_EQ(filled[0].getInt(), 1);
}

TEST(VariantTest, ElementsSurviveMovesInsideContainers)
{
    Array<Variant> values;
    // Inserting 0..39 at the front leaves "39" at index 0, and the object is appended at 40.
    // removeAt(5) then drops "34". After that, move(0,20) pulls "39" out, which shifts indexes
    // 1..20 down by one. So index 4 becomes "33", "39" sits at 20, and the size is back to 40.
    for (int i = 0; i < 40; ++i)
        values.insert(0, Variant(String(i, "%d")));
    values.append(makeObject());
    values.removeAt(5);
    values.move(0, 20);
    EXPECT_EQ(values.size(), 40);
    EXPECT_EQ(text(values[4].getString()), "33");
    EXPECT_EQ(text(values[20].getString()), "39");
    EXPECT_TRUE(values.getLast() == makeObject());
}

TEST(VariantTest, ToStringGivesDisplayText)
{
    struct Case
    {
        Variant value;
        const char* expected;
    };
    // Zero prints as "0" and 0.5 prints with six decimals, while 2000000 and 1e-7 come out in
    // exponent form. Strings print as they are, with no quoting, and containers print a type
    // marker.
    const Case cases[] = {
        {Variant(), "<var::null>"},
        {Variant(true), "true"},
        {Variant(false), "false"},
        {Variant(-42), "-42"},
        {Variant(0.0), "0"},
        {Variant(0.5), "0.500000"},
        {Variant(2000000.0), "2.000000e+06"},
        {Variant(1e-7), "1.000000e-07"},
        {Variant("as it is \"quoted\""), "as it is \"quoted\""},
        {Variant(Variant::TypeObject), "<var::Object>"},
        {Variant(Variant::TypeArray), "<var::Array>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.value.toString()), c.expected);

    // A string without text gives back a String without text, not a marker.
    EXPECT_FALSE(Variant(Variant::TypeString).toString().hasText());

    std::ostringstream stream;
    // Streaming writes the display text, except that a string without text shows as "<null>" while
    // a null Variant shows as "<var::null>".
    stream << Variant(7) << '|' << Variant(Variant::TypeString) << '|' << Variant();
    EXPECT_EQ(stream.str(), "7|<null>|<var::null>");
}
