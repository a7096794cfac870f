/*
 * Keeps four hash tables: parameter index to tag, tag to parameter index, metadata key to control
 * key, and control key to metadata key. Each bind writes one pair into both tables of its kind.
 * The plain lookups report every hit to the map's access hook and return a fixed value on a miss.
 * The fallback lookups read without that report.
 */
#include "gui/ParameterBinder.h"

namespace tarvex {

namespace {

constexpr int32_t initialBuckets = 16;
constexpr float loadFactor = 0.75f;

// A static text, so that a missing key can be returned by reference and the reference outlives the
// call.
const String& emptyText()
{
    static const String text("");
    return text;
}

} // namespace

ParameterBinder::ParameterBinder()
    : tagOfParameter(initialBuckets, loadFactor),
      parameterOfTag(initialBuckets, loadFactor),
      controlKeyOfMetadata(initialBuckets, loadFactor),
      metadataOfControlKey(initialBuckets, loadFactor)
{
}

// Reading the entry, rather than using get, lets the map record the access before the value is
// returned.
int32_t ParameterBinder::lookUp(IndexMap& map, int32_t key, int32_t missing)
{
    IndexMap::Entry* entry = map.getEntry(key);
    if (entry == nullptr)
        return missing;
    map.entryAccessed(entry);
    return entry->value;
}

const String& ParameterBinder::lookUp(KeyMap& map, const String& key, const String& missing)
{
    // An empty key returns `missing` at once, without probing the map.
    if (key.isEmpty())
        return missing;
    KeyMap::Entry* entry = map.getEntry(key);
    if (entry == nullptr)
        return missing;
    map.entryAccessed(entry);
    return entry->value;
}

void ParameterBinder::bindParameter(int32_t parameterIndex, int32_t tag)
{
    // Both directions are written, so getTag(parameterIndex) and getParameterIndex(tag) agree for
    // a pair bound once.
    tagOfParameter.put(parameterIndex, tag);
    parameterOfTag.put(tag, parameterIndex);
}

void ParameterBinder::unbindParameter(int32_t parameterIndex, int32_t tag)
{
    // The two removals do not depend on each other: unbindParameter(5, 3) drops parameter 5's
    // entry and tag 3's entry even if they were never bound together.
    tagOfParameter.remove(parameterIndex);
    parameterOfTag.remove(tag);
}

int32_t ParameterBinder::getTag(int32_t parameterIndex) const
{
    return lookUp(tagOfParameter, parameterIndex, unbound);
}

int32_t ParameterBinder::getParameterIndex(int32_t tag) const
{
    return lookUp(parameterOfTag, tag, unbound);
}

bool ParameterBinder::isParameterBound(int32_t parameterIndex) const
{
    return tagOfParameter.contains(parameterIndex);
}

bool ParameterBinder::isTagBound(int32_t tag) const
{
    return parameterOfTag.contains(tag);
}

int32_t ParameterBinder::getTag(int32_t parameterIndex, int32_t fallback) const
{
    // getOr neither reports an access nor treats `unbound` specially.
    return tagOfParameter.getOr(parameterIndex, fallback);
}

int32_t ParameterBinder::getParameterIndex(int32_t tag, int32_t fallback) const
{
    return parameterOfTag.getOr(tag, fallback);
}

int32_t ParameterBinder::getNumParameterBindings() const
{
    // Counts only the parameter-to-tag table, which can differ from the reverse table after a
    // rebinding.
    return tagOfParameter.size();
}

void ParameterBinder::bindMetadata(const String& key, const String& controlKey)
{
    // An empty key on either side means nothing is bound.
    if (key.isEmpty() || controlKey.isEmpty())
        return;
    controlKeyOfMetadata.put(key, controlKey);
    metadataOfControlKey.put(controlKey, key);
}

void ParameterBinder::unbindMetadata(const String& key, const String& controlKey)
{
    if (!key.isEmpty())
        controlKeyOfMetadata.remove(key);
    if (!controlKey.isEmpty())
        metadataOfControlKey.remove(controlKey);
}

const String& ParameterBinder::getControlKey(const String& key) const
{
    return lookUp(controlKeyOfMetadata, key, emptyText());
}

const String& ParameterBinder::getMetadataKey(const String& controlKey) const
{
    return lookUp(metadataOfControlKey, controlKey, emptyText());
}

const String& ParameterBinder::getControlKey(const String& key, const String& fallback) const
{
    if (key.isEmpty())
        return fallback;
    const String* value = controlKeyOfMetadata.get(key);
    return value != nullptr ? *value : fallback;
}

const String& ParameterBinder::getMetadataKey(const String& controlKey, const String& fallback) const
{
    if (controlKey.isEmpty())
        return fallback;
    const String* value = metadataOfControlKey.get(controlKey);
    return value != nullptr ? *value : fallback;
}

bool ParameterBinder::isMetadataBound(const String& key) const
{
    return !key.isEmpty() && controlKeyOfMetadata.contains(key);
}

bool ParameterBinder::isControlKeyBound(const String& controlKey) const
{
    return !controlKey.isEmpty() && metadataOfControlKey.contains(controlKey);
}

int32_t ParameterBinder::getNumMetadataBindings() const
{
    return controlKeyOfMetadata.size();
}

} // namespace tarvex
