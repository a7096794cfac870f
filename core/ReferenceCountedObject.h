#pragma once

#include "core/Uncopyable.h"

#include <atomic>
#include <cstdint>

namespace tarvex {

// Intrusive reference count. The owner that creates the object takes the first
// reference; when the last one goes, onRelease() runs and the object deletes
// itself. The count is atomic because process-wide constants (the descriptor's
// texts, for one) are copied by plug-in instances running on different host
// threads; everything else about a shared object still belongs to one thread.
template <typename T>
class ReferenceCountedObject : private Uncopyable
{
public:
    ReferenceCountedObject() = default;
    virtual ~ReferenceCountedObject() = default;

    void incReferenceCount() { referenceCount.fetch_add(1, std::memory_order_relaxed); }

    void decReferenceCount()
    {
        if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            onRelease();
            delete this;
        }
    }

    int32_t getReferenceCount() const { return referenceCount.load(std::memory_order_relaxed); }

protected:
    // Called right before the object deletes itself.
    virtual void onRelease() {}

private:
    std::atomic<int32_t> referenceCount {0};
};

} // namespace tarvex
