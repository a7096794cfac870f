/*
 * Implements the tagged value: each constructor sets one payload member and the tag, and the
 * heap-backed types (string, object, array) are owned through the payload pointer. destroyPayload
 * and copyPayloadFrom are the two halves of copying, and a payload is only ever copied into a null
 * value. Most replacing assignments build a temporary and exchange it in with swapWith, so the
 * temporary's destructor frees the old payload. Accessors check the tag before touching the
 * payload and fall back to function-local statics or the shared null.
 */
#include "core/Variant.h"

namespace tarvex {

namespace {

// Shared fallbacks that the const getters return by reference when the tag does not match;
// function-local statics, so each is built on first use.
const String& emptyString()
{
    static const String instance;
    return instance;
}

const Array<NamedVariant>& emptyObject()
{
    static const Array<NamedVariant> instance(0);
    return instance;
}

const Array<Variant>& emptyArray()
{
    static const Array<Variant> instance(0);
    return instance;
}

} // namespace

Variant::Variant(bool value) : tag(TypeBool)
{
    payload.boolValue = value;
}

Variant::Variant(int32_t value) : tag(TypeInt)
{
    payload.intValue = value;
}

Variant::Variant(double value) : tag(TypeDouble)
{
    payload.doubleValue = value;
}

Variant::Variant(const String& value) : tag(TypeString)
{
    payload.stringValue = new String(value);
}

Variant::Variant(const char* value) : tag(TypeString)
{
    payload.stringValue = new String(value);
}

Variant::Variant(const Array<NamedVariant>& object) : tag(TypeObject)
{
    payload.objectValue = new Array<NamedVariant>(object);
}

Variant::Variant(const Array<Variant>& array) : tag(TypeArray)
{
    payload.arrayValue = new Array<Variant>(array);
}

// The tag stays null until a payload member has been set, so a value naming no type leaves a valid
// all-zero null.
Variant::Variant(Type type) : tag(TypeNull)
{
    switch (type)
    {
    case TypeBool:
        payload.boolValue = false;
        break;
    case TypeInt:
        payload.intValue = 0;
        break;
    case TypeDouble:
        payload.doubleValue = 0.0;
        break;
    case TypeString:
        payload.stringValue = new String();
        break;
    case TypeObject:
        payload.objectValue = new Array<NamedVariant>();
        break;
    case TypeArray:
        payload.arrayValue = new Array<Variant>();
        break;
    default:
        return; // null, or a tag that names no type
    }
    tag = type;
}

// Starts as null because copyPayloadFrom only fills an empty value; copying a null leaves this
// null.
Variant::Variant(const Variant& other) : tag(TypeNull)
{
    copyPayloadFrom(other);
}

Variant::~Variant()
{
    destroyPayload();
}

// Frees a heap payload and returns to the all-zero null state, so callers can set a new tag and
// member right after; scalars need no freeing.
void Variant::destroyPayload()
{
    switch (tag)
    {
    case TypeString:
        delete payload.stringValue;
        break;
    case TypeObject:
        delete payload.objectValue;
        break;
    case TypeArray:
        delete payload.arrayValue;
        break;
    default:
        break;
    }
    tag = TypeNull;
    payload.bits = 0;
}

// Expects this to be null.
void Variant::copyPayloadFrom(const Variant& other)
{
    switch (other.tag)
    {
    // Heap payloads are deep-copied, so two variants never share a string, object or array.
    case TypeString:
        payload.stringValue = new String(*other.payload.stringValue);
        break;
    case TypeObject:
        payload.objectValue = new Array<NamedVariant>(*other.payload.objectValue);
        break;
    case TypeArray:
        payload.arrayValue = new Array<Variant>(*other.payload.arrayValue);
        break;
    // Scalars are copied as all 8 bytes, which carries whichever member was set.
    case TypeBool:
    case TypeInt:
    case TypeDouble:
        payload.bits = other.payload.bits;
        break;
    default:
        return;
    }
    // The tag is set only after the payload, so an unknown source tag leaves this null.
    tag = other.tag;
}

// Exchanging the raw tag and bytes moves ownership of heap pointers both ways without allocating;
// callers use this to hand an old payload to a temporary that then frees it.
void Variant::swapWith(Variant& other)
{
    std::swap(tag, other.tag);
    std::swap(payload.bits, other.payload.bits);
}

Variant& Variant::operator=(const Variant& other)
{
    if (this == &other)
        return *this;
    if (tag != other.tag)
    {
        // Copy first: `other` may be part of the payload about to go.
        Variant copy(other);
        // The old payload ends up in `copy` and is freed when `copy` goes out of scope.
        swapWith(copy);
        return *this;
    }
    switch (tag)
    {
    case TypeString:
        *payload.stringValue = *other.payload.stringValue;
        break;
    // Objects and arrays go through the array assignments below, which copy before exchanging
    // contents, so a source nested inside this value survives and the payload pointer itself does
    // not change.
    case TypeObject:
        *this = *other.payload.objectValue;
        break;
    case TypeArray:
        *this = *other.payload.arrayValue;
        break;
    // Bool, int, double, and null onto null, copy the raw bytes.
    default:
        payload.bits = other.payload.bits;
        break;
    }
    return *this;
}

Variant& Variant::operator=(bool value)
{
    // Scalar assignments free any heap payload first; destroyPayload leaves a null, so setting the
    // tag and member is enough.
    destroyPayload();
    tag = TypeBool;
    payload.boolValue = value;
    return *this;
}

Variant& Variant::operator=(int32_t value)
{
    destroyPayload();
    tag = TypeInt;
    payload.intValue = value;
    return *this;
}

Variant& Variant::operator=(double value)
{
    destroyPayload();
    tag = TypeDouble;
    payload.doubleValue = value;
    return *this;
}

Variant& Variant::operator=(const String& value)
{
    // Same type: the existing String is reassigned in place and keeps its address.
    if (tag == TypeString)
    {
        *payload.stringValue = value;
        return *this;
    }
    Variant copy(value);
    swapWith(copy);
    return *this;
}

Variant& Variant::operator=(const char* value)
{
    // Converts to a String first and reuses that assignment.
    return *this = String(value);
}

Variant& Variant::operator=(const Array<NamedVariant>& object)
{
    // Refilled through a copy, since `object` may live inside the old contents.
    Array<NamedVariant> copy(object);
    // An object already here keeps its Array and only exchanges contents with the copy, so
    // references to that Array stay valid; the old contents go when `copy` is destroyed.
    if (tag == TypeObject)
        payload.objectValue->swapWith(copy);
    else
    {
        // Otherwise an empty object variant is filled and swapped in, freeing the old payload of
        // whatever type it was.
        Variant replacement(TypeObject);
        replacement.payload.objectValue->swapWith(copy);
        swapWith(replacement);
    }
    return *this;
}

Variant& Variant::operator=(const Array<Variant>& array)
{
    // Same copy-then-exchange scheme as the object assignment above.
    Array<Variant> copy(array);
    if (tag == TypeArray)
        payload.arrayValue->swapWith(copy);
    else
    {
        Variant replacement(TypeArray);
        replacement.payload.arrayValue->swapWith(copy);
        swapWith(replacement);
    }
    return *this;
}

const String& Variant::getString() const
{
    // A mismatched type yields the empty static, never a read of the wrong union member.
    return tag == TypeString ? *payload.stringValue : emptyString();
}

const Array<NamedVariant>& Variant::getObject() const
{
    return tag == TypeObject ? *payload.objectValue : emptyObject();
}

const Array<Variant>& Variant::getArray() const
{
    return tag == TypeArray ? *payload.arrayValue : emptyArray();
}

Array<NamedVariant>& Variant::getObject()
{
    // Any other payload, including a string or array, is discarded: an int 5, for example, becomes
    // an empty object.
    if (tag != TypeObject)
    {
        Variant replacement(TypeObject);
        swapWith(replacement);
    }
    return *payload.objectValue;
}

Array<Variant>& Variant::getArray()
{
    if (tag != TypeArray)
    {
        Variant replacement(TypeArray);
        swapWith(replacement);
    }
    return *payload.arrayValue;
}

const Variant& Variant::operator[](int32_t index) const
{
    // The tag is tested first, so the array pointer is read only for an array; negative and
    // too-large indexes both give null.
    if (tag != TypeArray || index < 0 || index >= payload.arrayValue->size())
        return null();
    return (*payload.arrayValue)[index];
}

// Linear scan for the first member with an equal name; -1 for a non-object, which lets the callers
// below avoid touching a non-object payload.
int32_t Variant::indexOfMember(const String& name) const
{
    if (tag != TypeObject)
        return -1;
    const Array<NamedVariant>& members = *payload.objectValue;
    for (int32_t i = 0; i < members.size(); ++i)
        if (members[i].name == name)
            return i;
    return -1;
}

const Variant& Variant::getMember(const String& name) const
{
    const int32_t index = indexOfMember(name);
    // A non-negative index implies an object, so the dereference uses the right union member.
    return index >= 0 ? (*payload.objectValue)[index].value : null();
}

bool Variant::hasMember(const String& name) const
{
    return indexOfMember(name) >= 0;
}

bool Variant::setMember(const String& name, const Variant& value)
{
    if (tag != TypeObject)
        return false;
    const int32_t index = indexOfMember(name);
    // An existing member gets its value assigned in place and keeps its position.
    if (index >= 0)
    {
        (*payload.objectValue)[index].value = value;
        return true;
    }
    // Built before appending: `value` may live in the storage that grows.
    const NamedVariant member(name, value);
    // Returns what append reports.
    return payload.objectValue->append(member);
}

bool Variant::removeMember(const String& name)
{
    // indexOfMember gives -1 for non-objects, so only an object reaches removeAt.
    const int32_t index = indexOfMember(name);
    if (index < 0)
        return false;
    payload.objectValue->removeAt(index);
    return true;
}

bool Variant::operator==(const Variant& other) const
{
    if (tag != other.tag)
        return false;
    switch (tag)
    {
    case TypeBool:
        return payload.boolValue == other.payload.boolValue;
    case TypeInt:
        return payload.intValue == other.payload.intValue;
    case TypeDouble:
        return payload.doubleValue == other.payload.doubleValue;
    case TypeString:
        return *payload.stringValue == *other.payload.stringValue;
    case TypeObject:
        // The very same Array compares equal without walking its members.
        return payload.objectValue == other.payload.objectValue || *payload.objectValue == *other.payload.objectValue;
    case TypeArray:
        return *payload.arrayValue == *other.payload.arrayValue;
    default:
        return false; // two nulls are unequal
    }
}

String Variant::toString() const
{
    switch (tag)
    {
    case TypeNull:
        return "<var::null>";
    case TypeBool:
        return payload.boolValue ? "true" : "false";
    case TypeInt:
        return String(payload.intValue, "%i");
    case TypeDouble:
        return String(payload.doubleValue, "%f");
    case TypeString:
        return *payload.stringValue;
    case TypeObject:
        return "<var::Object>";
    case TypeArray:
        return "<var::Array>";
    default:
        return "<Unsupported Variant type>";
    }
}

const Variant& Variant::null()
{
    // Constant-initialised, so it is valid even during other static initialisation.
    static const Variant instance;
    return instance;
}

std::ostream& operator<<(std::ostream& stream, const Variant& value)
{
    return stream << value.toString();
}

} // namespace tarvex
