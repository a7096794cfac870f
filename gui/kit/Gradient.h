#pragma once

#include "gui/kit/CBaseObject.h"
#include "gui/kit/Colour.h"

#include <vector>

namespace tarvex {

// Colour stops along a line, positions from 0 to 1; reference counted so
// views can share one.
class Gradient : public CBaseObject
{
public:
    struct Stop
    {
        double position;
        Colour colour;
    };

    static Gradient* create(const Colour& start, const Colour& end)
    {
        Gradient* g = new Gradient();
        g->addColourStop(0.0, start);
        g->addColourStop(1.0, end);
        return g;
    }

    void addColourStop(double position, const Colour& colour) { stops.push_back({position, colour}); }
    const std::vector<Stop>& getStops() const { return stops; }

private:
    Gradient() = default;

    std::vector<Stop> stops;
};

} // namespace tarvex
