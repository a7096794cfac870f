/*
 * Keeps observers in a pointer Set and forwards each event to every one through observableChanged,
 * with this object as the source.
 */
#include "core/Observable.h"

namespace tarvex {

void Observable::addObserver(Observer* observer)
{
    observers.add(observer);
}

void Observable::removeObserver(Observer* observer)
{
    observers.removeFirstOccurrence(observer);
}

void Observable::notifyObservers(const Event& event)
{
    for (int32_t i = 0; i < observers.size(); ++i)
        observers[i]->observableChanged(*this, event);
}

} // namespace tarvex
