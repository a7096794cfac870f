#pragma once

#include <cstdint>

namespace tarvex {

// Results of CBaseObject::notify.
enum CMessageResult : int32_t
{
    kMessageUnknown = 0,
    kMessageNotified = 1
};

// Root of the kit's shared objects: a reference count that starts at 1 for
// the creator and a notification entry for messages identified by the
// address of a constant text. Counts are plain integers: the kit's objects
// live on the user-interface thread.
class CBaseObject
{
public:
    CBaseObject() = default;
    virtual ~CBaseObject() = default;

    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    void remember() { ++nbReference; }
    // Deletes the object when the last reference goes.
    void forget()
    {
        if (--nbReference == 0)
            delete this;
    }
    int32_t getNbReference() const { return nbReference; }

    // `message` is compared by address with the constant its sender documents.
    virtual CMessageResult notify(CBaseObject* sender, const char* message)
    {
        (void)sender;
        (void)message;
        return kMessageUnknown;
    }

private:
    int32_t nbReference = 1;
};

// Holds one reference for the scope of a call that may drop the others.
class SharedReference
{
public:
    explicit SharedReference(CBaseObject* object) : object(object)
    {
        if (object != nullptr)
            object->remember();
    }
    ~SharedReference()
    {
        if (object != nullptr)
            object->forget();
    }
    SharedReference(const SharedReference&) = delete;
    SharedReference& operator=(const SharedReference&) = delete;

private:
    CBaseObject* object;
};

} // namespace tarvex
