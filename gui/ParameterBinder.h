#pragma once

#include "core/HashMap.h"
#include "core/String.h"

#include <cstdint>

namespace tarvex {

// Two-way tables between an editor's control tags and the core's parameter
// indices, and between the core's metadata keys and editor-side keys.
// Concrete binders fill them in their constructors; afterwards they are read
// only, from the user-interface thread, and may be shared by every editor.
class ParameterBinder
{
public:
    // Returned by the plain lookups for a key that is not bound: no tag or
    // parameter index is negative.
    static constexpr int32_t unbound = -1;

    ParameterBinder();
    virtual ~ParameterBinder() = default;

    ParameterBinder(const ParameterBinder&) = delete;
    ParameterBinder& operator=(const ParameterBinder&) = delete;

    // Rebinding a bound key replaces its value in one table and leaves the old
    // reverse entry behind; the product binds each key once.
    virtual void bindParameter(int32_t parameterIndex, int32_t tag);
    virtual void unbindParameter(int32_t parameterIndex, int32_t tag);
    // Callers test with isParameterBound / isTagBound first; an unbound key gives `unbound`.
    virtual int32_t getTag(int32_t parameterIndex) const;
    virtual int32_t getParameterIndex(int32_t tag) const;
    virtual bool isParameterBound(int32_t parameterIndex) const;
    virtual bool isTagBound(int32_t tag) const;
    virtual int32_t getTag(int32_t parameterIndex, int32_t fallback) const;
    virtual int32_t getParameterIndex(int32_t tag, int32_t fallback) const;
    virtual int32_t getNumParameterBindings() const;

    // Keys without text are never bound.
    virtual void bindMetadata(const String& key, const String& controlKey);
    virtual void unbindMetadata(const String& key, const String& controlKey);
    // Callers test first; an unbound key gives an empty text.
    virtual const String& getControlKey(const String& key) const;
    virtual const String& getMetadataKey(const String& controlKey) const;
    virtual const String& getControlKey(const String& key, const String& fallback) const;
    virtual const String& getMetadataKey(const String& controlKey, const String& fallback) const;
    virtual bool isMetadataBound(const String& key) const;
    virtual bool isControlKeyBound(const String& controlKey) const;
    virtual int32_t getNumMetadataBindings() const;

private:
    using IndexMap = HashMap<int, int>;
    using KeyMap = HashMap<String, String>;

    static int32_t lookUp(IndexMap& map, int32_t key, int32_t missing);
    static const String& lookUp(KeyMap& map, const String& key, const String& missing);

    // Mutable only because a plain lookup reports the entry it read to the
    // map's access hook; no lookup changes a binding.
    mutable IndexMap tagOfParameter;
    mutable IndexMap parameterOfTag;
    mutable KeyMap controlKeyOfMetadata;
    mutable KeyMap metadataOfControlKey;
};

} // namespace tarvex
