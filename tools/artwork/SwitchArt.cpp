// The chrome Shape toggle and the Power footswitch with its LED. Both pictures hold two
// states, off above on; each state is drawn around its own centre by one sampler.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Layout.h"
#include "tools/artwork/Shading.h"

#include <algorithm>

namespace tarvex::artwork {

namespace {

// kChrome tints the polished parts; kSteel, being darker, tints the washers and the footswitch
// collar.
const Colour kChrome = { 0.96, 0.97, 1.0 };
const Colour kSteel = { 0.64, 0.64, 0.66 };

// hit false means the point lies outside this part, so the caller tries the next part behind it.
// colour is set only on a hit.
struct Layer {
    bool hit = false;
    Rgba colour;
};

// A flat washer of radius r with a rounded outer edge.
Layer washer(double x, double y, double r, Colour tint)
{
    const double d = std::hypot(x, y);
    if (d > r)
        return {};
    // Within 1.6 of the rim, u rises from 0 to 1 and tilts the normal outward by up to 1.2
    // radians, which rounds the edge.
    const double u = smoothstep(r - 1.6, r, d);
    // The test on d avoids dividing by zero at the exact centre.
    const Vec3 radial = d > 0 ? Vec3 { x / d, y / d, 0 } : Vec3 { 0, 0, 0 };
    const double tilt = u * 1.2;
    // Fine circular machining marks.
    const double marks = 0.04 * std::sin(d * 3.1);
    const Vec3 n = normalised(radial * (std::sin(tilt) + marks) + Vec3 { 0, 0, std::cos(tilt) });
    return { true, opaque(chrome(n, tint)) };
}

// A hexagon nut seen from above: flat top, chamfered corners, rounded edges.
Layer hexNut(double x, double y, double circumradius, bool chamfered, Colour tint)
{
    // Distance from the centre to each flat side; circumradius 9.4 gives about 8.14.
    const double inradius = circumradius * std::cos(kPi / 6);
    double best = -1e9;
    Vec3 edgeNormal { 0, 0, 0 };
    // Side normals at 30, 90, 150 and so on degrees put flat sides at the top and bottom and
    // corners at the left and right. The largest projection picks the nearest side, and the point
    // is inside when that projection is at most the inradius.
    for (int k = 0; k < 6; ++k) {
        const double a = kPi / 6 + k * kPi / 3;
        const double dist = x * std::cos(a) + y * std::sin(a);
        if (dist > best) {
            best = dist;
            edgeNormal = { std::cos(a), std::sin(a), 0 };
        }
    }
    const double d = best - inradius;
    if (d > 0)
        return {};
    const double r = std::hypot(x, y);
    const Vec3 radial = r > 0 ? Vec3 { x / r, y / r, 0 } : Vec3 { 0, 0, 0 };
    Vec3 n { 0, 0, 1 };
    // Beyond 94 percent of the inradius from the centre, the normal tilts 0.55 radians outward, so
    // the corners, which reach out to the circumradius, read as a chamfer.
    if (chamfered && r > inradius * 0.94)
        n = normalised(radial * std::sin(0.55) + Vec3 { 0, 0, std::cos(0.55) });
    // Within 1.2 of the nearest side, the normal blends towards that side's normal lifted by 0.35,
    // rounding the flat edges.
    const double edge = smoothstep(-1.2, 0.0, d);
    if (edge > 0)
        n = normalised(n * (1.0 - edge) + normalised(edgeNormal + Vec3 { 0, 0, 0.35 }) * edge);
    return { true, opaque(chrome(n, tint)) };
}

// A ring (torus seen from above) between inner and outer radius.
Layer ring(double x, double y, double inner, double outer, Colour tint)
{
    const double d = std::hypot(x, y);
    if (d < inner || d > outer)
        return {};
    // u is -1 at inner, 0 midway and 1 at outer; inner 3.2, outer 5.6 and d 4.4 give 0.
    const double u = (d - (inner + outer) * 0.5) / ((outer - inner) * 0.5); // -1 .. 1 across
    // Scaling by 0.95 keeps the tilt below about 1.25 radians, so the normal never lies flat in
    // the panel at the ring's edges.
    const double tilt = std::asin(std::clamp(u, -1.0, 1.0) * 0.95);
    const Vec3 radial = { x / d, y / d, 0 };
    const Vec3 n = normalised(radial * std::sin(tilt) + Vec3 { 0, 0, std::cos(tilt) });
    return { true, opaque(chrome(n, tint)) };
}

// --- Shape toggle ---

constexpr double kWasherRadius = 12.0;
constexpr double kNutRadius = 9.4;
constexpr double kBushingRadius = 5.6;
constexpr double kLeverLength = 20.5;
constexpr double kLeverBase = 3.0, kLeverEnd = 2.1, kBallRadius = 3.8;
constexpr double kLeverElevation = 0.7; // radians out of the panel plane

// Coordinates are relative to the pivot. Parts are tested front to back and the first hit returns,
// hiding everything behind it.
Rgba toggleSample(double x, double y, bool on)
{
    const double s = on ? -1.0 : 1.0; // on: the lever points up
    const double tipY = s * kLeverLength;

    // The ball tip and the lever, front to back.
    const double ballDist = std::hypot(x, y - tipY);
    if (ballDist <= kBallRadius) {
        // Hemisphere normal: nz completes a unit vector over the ball of radius 3.8.
        const double nz = std::sqrt(std::max(0.0, 1.0 - (ballDist / kBallRadius) * (ballDist / kBallRadius)));
        return opaque(chrome(normalised({ x / kBallRadius, (y - tipY) / kBallRadius, nz }), kChrome));
    }
    // t runs along the lever in its own direction: on (s = -1) with y = -10.25 gives t = 0.5.
    const double t = y * s / kLeverLength; // 0 at the pivot, 1 at the tip
    if (t >= -0.1 && t <= 1.0) { // starting a little behind the pivot, inside the bushing
        // The half-width tapers from 3.0 at the pivot to 2.1 at the tip and stays 3.0 behind the
        // pivot.
        const double radius = mix(kLeverBase, kLeverEnd, std::max(t, 0.0));
        if (std::fabs(x) <= radius) {
            const double u = x / radius;
            // Cylinder normal: u goes across the lever, and the out-of-panel part tilts away from
            // the tip by the elevation, since the lever rises towards its tip.
            const Vec3 facing = { 0, -s * std::sin(kLeverElevation), std::cos(kLeverElevation) };
            const Vec3 n = normalised(Vec3 { u, 0, 0 } + facing * std::sqrt(1.0 - u * u));
            return opaque(chrome(n, kChrome));
        }
    }

    // The lever's shadow falls down and right, over the hardware and the panel.
    const double shadowDist = capsuleDistance(x, y, 0.8, 1.2, 4.0, tipY + 5.0, 2.6);
    // 1 well inside the shadow capsule, falling to 0 by 2.5 outside it.
    const double leverShadow = 1.0 - smoothstep(-1.5, 2.5, shadowDist);

    // The hardware, front to back: the bushing ring from 3.2 to 5.6, its dark bore inside 3.2,
    // then the nut, then the washer.
    Layer layer = ring(x, y, 3.2, kBushingRadius, kChrome);
    if (!layer.hit && std::hypot(x, y) < 3.2)
        layer = { true, opaque(rgb(40, 40, 42)) };
    if (!layer.hit)
        layer = hexNut(x, y, kNutRadius, false, kChrome);
    if (!layer.hit)
        layer = washer(x, y, kWasherRadius, kSteel);
    if (layer.hit) {
        Rgba c = layer.colour;
        // The lever's shadow darkens opaque parts by up to 55 percent, and alpha stays 1.
        const double k = 1.0 - 0.55 * leverShadow;
        return { c.r * k, c.g * k, c.b * k, 1.0 };
    }
    const double washerShadow = 0.5 * (1.0 - smoothstep(-3.0, 3.5, std::hypot(x - 1.6, y - 2.2) - kWasherRadius));
    // Off the hardware only shadow remains. The washer's offset shadow and 45 percent of the
    // lever's shadow combine as independent coverages, 1 - (1 - a)(1 - b); for example, 0.5 and
    // 0.45 give 0.725.
    return shadowOf(1.0 - (1.0 - washerShadow) * (1.0 - 0.45 * leverShadow));
}

// --- Footswitch ---

constexpr double kFootWasherRadius = 21.5;
constexpr double kFootNutRadius = 16.5;
constexpr double kActuatorRadius = 10.0;
constexpr double kLedBezelOuter = 6.0, kLedLens = 4.2;

const Colour kLedRed = { 1.0, 0.10, 0.06 };

Rgba ledSample(double x, double y, bool on)
{
    const double d = std::hypot(x, y);
    // A Gaussian halo with sigma 6.5 that peaks at 0.60 over the lens centre, present only when
    // on.
    const double glow = on ? 0.60 * std::exp(-(d * d) / (2 * 6.5 * 6.5)) : 0.0;
    if (d <= kLedLens) {
        const double u = d / kLedLens;
        // The lens bulges less than a hemisphere because x and y are scaled by 0.8; at the rim (u
        // = 1), nz is 0.6.
        const Vec3 n = normalised({ x / kLedLens * 0.8, y / kLedLens * 0.8, std::sqrt(1.0 - 0.64 * u * u) });
        Colour c;
        if (on) {
            // When lit, a pale core fades to red by 95 percent of the radius. The highlight is
            // added without diffuse shading, so the lens looks self-lit.
            c = mix(Colour { 1.0, 0.86, 0.78 }, kLedRed, smoothstep(0.0, 0.95, u));
            const Vec3 h = normalised(lightDirection() + Vec3 { 0, 0, 1 });
            const double specular = 0.5 * std::pow(std::max(0.0, dot(n, h)), 60.0);
            c = c + Colour { specular, specular, specular };
        } else {
            c = plastic(rgb(96, 14, 12), n, 0.55, 0.85, 70.0);
        }
        return opaque(c);
    }
    Layer bezel = ring(x, y, kLedLens, kLedBezelOuter, kChrome);
    if (bezel.hit) {
        Rgba c = bezel.colour;
        if (on) { // the lit lens colours its own bezel
            const double k = glow * 0.8;
            // The glow pulls the bezel towards red: red rises towards 1 while green and blue fall.
            c = { mix(c.r, 1.0, k * 0.6), c.g * (1 - k * 0.4), c.b * (1 - k * 0.5), 1.0 };
        }
        return c;
    }
    const double shadow = 0.45 * (1.0 - smoothstep(-1.5, 2.0, std::hypot(x - 0.9, y - 1.3) - kLedBezelOuter));
    const Rgba dark = shadowOf(shadow);
    if (!on)
        return dark;
    // Premultiplied red glow at alpha glow, composited over the bezel's shadow.
    const Rgba light = { kLedRed.r * glow, kLedRed.g * glow + 0.02 * glow, kLedRed.b * glow, glow };
    return over(light, dark);
}

Rgba footswitchSample(double x, double y)
{
    const double d = std::hypot(x, y);
    if (d <= kActuatorRadius) { // domed, turned actuator
        const double dome = 24.0;
        const Vec3 radial = d > 0 ? Vec3 { x / d, y / d, 0 } : Vec3 { 0, 0, 0 };
        const double edge = smoothstep(kActuatorRadius - 1.6, kActuatorRadius, d);
        // The normal tilts by d / 24 for a shallow dome, rolls off steeply within 1.6 of the rim,
        // and carries a fine ripple for turning marks.
        const double slope = d / dome + edge * 0.9 + 0.025 * std::sin(d * 5.5);
        const Vec3 n = normalised(radial * slope + Vec3 { 0, 0, 1 });
        return opaque(chrome(n, kChrome));
    }
    // The actuator's shadow on the nut.
    const double actuatorShadow = 1.0 - smoothstep(-1.0, 2.5, std::hypot(x - 1.8, y - 2.6) - kActuatorRadius);
    // Behind the actuator: a collar ring from 10 to 12.2, then the chamfered nut, then the washer.
    Layer layer = ring(x, y, kActuatorRadius, kActuatorRadius + 2.2, kSteel);
    if (!layer.hit)
        layer = hexNut(x, y, kFootNutRadius, true, kChrome);
    if (!layer.hit)
        layer = washer(x, y, kFootWasherRadius, kSteel);
    if (layer.hit) {
        const double k = 1.0 - 0.45 * actuatorShadow;
        return { layer.colour.r * k, layer.colour.g * k, layer.colour.b * k, 1.0 };
    }
    // Two shadows around the washer, a wide soft one offset down and right and a tight contact
    // one, combined as independent coverages like the toggle's.
    const double soft = 0.42 * (1.0 - smoothstep(-6.0, 7.0, std::hypot(x - 2.6, y - 3.6) - kFootWasherRadius));
    const double contact = 0.4 * (1.0 - smoothstep(-1.5, 2.0, std::hypot(x - 0.6, y - 0.9) - kFootWasherRadius));
    return shadowOf(1.0 - (1.0 - soft) * (1.0 - contact));
}

} // namespace

cairo_surface_t* drawMetalSwitch(double scale)
{
    // Twice the switch height: state 0 (off) fills the upper half and state 1 (on) the lower, each
    // sampled 4 x 4 times per device pixel.
    Pixmap picture(kSwitchWidth, 2 * kSwitchHeight, scale);
    for (int state = 0; state < 2; ++state) {
        const int top = state * kSwitchHeight;
        // The origin is the half's centre, so the sampler sees coordinates centred on the pivot.
        picture.shade(0, top, kSwitchWidth, top + kSwitchHeight, 4, kSwitchWidth * 0.5, top + kSwitchHeight * 0.5,
            [state](double x, double y) { return toggleSample(x, y, state == 1); });
    }
    return picture.toSurface();
}

cairo_surface_t* drawFootswitch(double scale)
{
    Pixmap picture(kFootswitchWidth, 2 * kFootswitchHeight, scale);
    // Layout positions are converted to coordinates within this picture.
    const double centreX = kFootswitchCentre.x - kFootswitchOrigin.x;
    const double centreY = kFootswitchCentre.y - kFootswitchOrigin.y;
    const double ledX = kLedCentre.x - kFootswitchOrigin.x;
    const double ledY = kLedCentre.y - kFootswitchOrigin.y;
    for (int state = 0; state < 2; ++state) {
        const int top = state * kFootswitchHeight;
        // The LED band reaches 26 above and below the LED centre, with ledY truncated. It is
        // shaded first because shade composites over existing pixels, so the footswitch band
        // covers it wherever the two overlap.
        picture.shade(0, top + static_cast<int>(ledY) - 26, kFootswitchWidth, top + static_cast<int>(ledY) + 26, 4,
            ledX, top + ledY, [state](double x, double y) { return ledSample(x, y, state == 1); });
        // The footswitch band runs from 32 above its centre to the bottom of this state's half.
        picture.shade(0, top + static_cast<int>(centreY) - 32, kFootswitchWidth, top + kFootswitchHeight, 4, centreX,
            top + centreY, [](double x, double y) { return footswitchSample(x, y); });
    }
    return picture.toSurface();
}

} // namespace tarvex::artwork
