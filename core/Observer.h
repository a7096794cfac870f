#pragma once

#include "core/Event.h"

namespace tarvex {

class Observable;

// Receives the events an Observable posts, synchronously on the posting thread.
class Observer
{
public:
    virtual ~Observer() = default;
    virtual void observableChanged(Observable& source, Event event) = 0;
};

} // namespace tarvex
