#pragma once

#include "core/Array.h"
#include "core/String.h"

#include <cstdint>
#include <ostream>

namespace tarvex {

class NamedVariant;

// The dynamically typed value: metadata values and the in-memory form of
// every JSON document. Containers move it as raw bytes and take all-zero
// bytes for null, so it is a tag and an 8-byte payload and nothing else.
// Strings, objects and arrays are heap payloads owned by the variant and
// deep-copied with it.
class Variant
{
public:
    enum Type : int32_t
    {
        TypeNull = 0,
        TypeBool = 1,
        TypeInt = 2,
        TypeDouble = 3,
        TypeString = 4,
        TypeObject = 5,
        TypeArray = 6
    };

    constexpr Variant() : tag(TypeNull), payload() {}
    Variant(bool value);
    Variant(int32_t value);
    // A float widens to double through this constructor.
    Variant(double value);
    Variant(const String& value);
    Variant(const char* value);
    Variant(const Array<NamedVariant>& object);
    Variant(const Array<Variant>& array);
    // The empty value of the type: false, 0, 0.0, a String without text, an
    // empty object or array with 16 elements allocated.
    explicit Variant(Type type);

    Variant(const Variant& other);
    ~Variant();

    // Same type: the payload is assigned in place, so references to an
    // object's or array's contents stay valid. Other type: the old payload
    // goes and the tag changes. The source may live inside this value.
    Variant& operator=(const Variant& other);
    Variant& operator=(bool value);
    Variant& operator=(int32_t value);
    Variant& operator=(double value);
    Variant& operator=(const String& value);
    Variant& operator=(const char* value);
    Variant& operator=(const Array<NamedVariant>& object);
    Variant& operator=(const Array<Variant>& array);

    // Exchanges type and payload without copying.
    void swapWith(Variant& other);

    Type getType() const { return static_cast<Type>(tag); }
    bool isNull() const { return tag == TypeNull; }
    bool isBool() const { return tag == TypeBool; }
    bool isInt() const { return tag == TypeInt; }
    bool isDouble() const { return tag == TypeDouble; }
    bool isNumber() const { return tag == TypeInt || tag == TypeDouble; }
    bool isString() const { return tag == TypeString; }
    bool isObject() const { return tag == TypeObject; }
    bool isArray() const { return tag == TypeArray; }

    // The payload as stored, without conversion; callers test the type first.
    // On a mismatch the scalar getters give false / 0 and the const getters
    // an empty value, so a careless read cannot crash.
    bool getBool() const { return tag == TypeBool && payload.boolValue; }
    int32_t getInt() const { return tag == TypeInt ? payload.intValue : 0; }
    double getDouble() const { return tag == TypeDouble ? payload.doubleValue : 0.0; }
    const String& getString() const;
    const Array<NamedVariant>& getObject() const;
    const Array<Variant>& getArray() const;
    // Mutable access on another type first turns this into an empty object or array.
    Array<NamedVariant>& getObject();
    Array<Variant>& getArray();

    // The element of an array, or the shared null when out of range or not an array.
    const Variant& operator[](int32_t index) const;
    // The value of the first member named `name` in an object, or the shared null.
    const Variant& operator[](const String& name) const { return getMember(name); }

    const Variant& getMember(const String& name) const;
    bool hasMember(const String& name) const;
    // Replaces the value of the first member of that name, or appends a new
    // member. False (and nothing changes) when this is not an object.
    bool setMember(const String& name, const Variant& value);
    // Removes the first member of that name; false when there is none.
    bool removeMember(const String& name);

    // Unequal when the types differ or either side is null.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

    // Display text, not JSON.
    String toString() const;

    // What failed look-ups return by reference; never modified.
    static const Variant& null();

private:
    void destroyPayload();
    void copyPayloadFrom(const Variant& other);
    int32_t indexOfMember(const String& name) const;

    int32_t tag;
    union Payload
    {
        constexpr Payload() : bits(0) {}
        uint64_t bits;
        bool boolValue;
        int32_t intValue;
        double doubleValue;
        String* stringValue;
        Array<NamedVariant>* objectValue;
        Array<Variant>* arrayValue;
    } payload;
};

// One member of an object: a name and its value.
class NamedVariant
{
public:
    NamedVariant() = default;
    NamedVariant(const String& name, const Variant& value) : name(name), value(value) {}

    bool operator==(const NamedVariant& other) const { return name == other.name && value == other.value; }
    bool operator!=(const NamedVariant& other) const { return !(*this == other); }

    String name;
    Variant value;
};

// The display text, or "<null>" when there is none.
std::ostream& operator<<(std::ostream& stream, const Variant& value);

} // namespace tarvex
