#pragma once

#include "core/ReferenceCountedObject.h"
#include "core/ScopedPointer.h"

#include <cstdint>

namespace tarvex {

// A typed notification with an owned, shared payload. The source name is
// compared by identity, so posters pass one constant text for all their events.
class Event
{
public:
    class EventDataContainer : public ReferenceCountedObject<EventDataContainer>
    {
    public:
        // Keeps a heap copy of `value`; the previous payload is deleted.
        template <typename T>
        void setData(const T& value) { data.reset(new T(value)); }

        template <typename T>
        const T& getData() const { return *static_cast<const T*>(data.get()); }

        bool hasData() const { return data.get() != nullptr; }

    private:
        ScopedPointer<void, ObjectAllocator> data;
    };

    Event(int32_t type, const char* sourceName) : type(type), container(nullptr), sourceName(sourceName) {}

    template <typename T>
    Event(int32_t type, const char* sourceName, const T& payload) : Event(type, sourceName)
    {
        getDataContainer().setData(payload);
    }

    Event(const Event& other) : type(other.type), container(other.container), sourceName(other.sourceName)
    {
        if (container != nullptr)
            container->incReferenceCount();
    }

    Event& operator=(const Event& other)
    {
        if (other.container != nullptr)
            other.container->incReferenceCount();
        if (container != nullptr)
            container->decReferenceCount();
        type = other.type;
        container = other.container;
        sourceName = other.sourceName;
        return *this;
    }

    ~Event()
    {
        if (container != nullptr)
            container->decReferenceCount();
    }

    int32_t getType() const { return type; }
    const char* getSourceName() const { return sourceName; }

    // The payload container, created on first use and shared by every copy of this event.
    EventDataContainer& getDataContainer()
    {
        if (container == nullptr)
        {
            container = new EventDataContainer();
            container->incReferenceCount();
        }
        return *container;
    }

    const EventDataContainer* getDataContainer() const { return container; }

    template <typename T>
    const T& getData() const { return container->getData<T>(); }

private:
    int32_t type;
    EventDataContainer* container;
    const char* sourceName;
};

} // namespace tarvex
