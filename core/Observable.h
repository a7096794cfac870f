#pragma once

#include "core/Event.h"
#include "core/Observer.h"
#include "core/Set.h"

namespace tarvex {

// Posts events to registered observers in registration order. Observers are
// not owned; registration and notification belong to one thread.
class Observable
{
public:
    virtual ~Observable() = default;

    // A pointer already registered is not added twice.
    virtual void addObserver(Observer* observer);
    virtual void removeObserver(Observer* observer);

    // The observer count is re-read before every step: an observer that
    // unregisters itself during the call makes the loop skip the one that
    // moved into its place, and observers added during the call are notified
    // in the same pass.
    void notifyObservers(const Event& event);

    int32_t getNumObservers() const { return observers.size(); }

private:
    Set<Observer*> observers;
};

} // namespace tarvex
