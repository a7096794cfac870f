// The application icon: the panel's white knob, turned well past noon, on a black
// rounded tile with an amber arc for how far it is turned. Drawn in a unit square, so
// every size is the same picture; the knob fills most of the tile to stay legible at 16.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Shading.h"

namespace tarvex::artwork {

namespace {

// In units of half the icon's size, centred on the icon.
constexpr double kTileHalf = 0.94;
constexpr double kTileRadius = 0.30;
constexpr double kBevel = 0.10;
constexpr double kKnobRadius = 0.56;
constexpr double kCapRadius = 0.40;
constexpr double kArcRadius = 0.73;
constexpr double kArcHalfWidth = 0.07;
constexpr double kSweepStart = -135.0; // degrees clockwise from 12 o'clock
constexpr double kPointerAngle = 95.0;

const Colour kTileBlack = rgb(26, 26, 29);
const Colour kWhitePlastic = rgb(242, 240, 233);
const Colour kPointerInk = rgb(28, 28, 30);
const Colour kAmber = rgb(255, 168, 38);

double clockwiseDegrees(double x, double y)
{
    return std::atan2(x, -y) * 180.0 / kPi;
}

Rgba tileSample(double x, double y)
{
    const double d = roundedBoxDistance(x, y, -kTileHalf, -kTileHalf, kTileHalf, kTileHalf, kTileRadius);
    const double coverage = 1.0 - smoothstep(-0.01, 0.01, d);
    if (coverage <= 0.0)
        return {};
    const double edge = clamp01(1.0 + d / kBevel); // 0 inside the flat, 1 at the rim
    const Vec3 out = roundedBoxOutward(x, y, -kTileHalf, -kTileHalf, kTileHalf, kTileHalf, kTileRadius);
    const Vec3 normal = normalised(out * (edge * 0.9) + Vec3 { 0, 0, 1 });
    Rgba c = opaque(plastic(kTileBlack, normal, 0.55, 0.25, 18.0));
    c.r *= coverage;
    c.g *= coverage;
    c.b *= coverage;
    c.a = coverage;
    return c;
}

Rgba arcSample(double x, double y)
{
    const double angle = clockwiseDegrees(x, y);
    if (angle < kSweepStart || angle > kPointerAngle)
        return {};
    const double across = std::fabs(std::hypot(x, y) - kArcRadius);
    const double a = 1.0 - smoothstep(kArcHalfWidth - 0.015, kArcHalfWidth + 0.015, across);
    const double glow = mix(0.55, 1.0, (angle - kSweepStart) / (kPointerAngle - kSweepStart));
    const Colour c = kAmber * glow;
    return { c.r * a, c.g * a, c.b * a, a };
}

Rgba knobSample(double x, double y)
{
    const double r = std::hypot(x, y);
    const double shadow = 0.55 * (1.0 - smoothstep(-0.05, 0.10, std::hypot(x - 0.05, y - 0.07) - kKnobRadius));
    if (r > kKnobRadius + 0.01)
        return shadowOf(shadow);
    const double coverage = 1.0 - smoothstep(kKnobRadius - 0.01, kKnobRadius + 0.01, r);
    const Vec3 radial = r > 1e-9 ? Vec3 { x / r, y / r, 0 } : Vec3 { 0, 0, 0 };
    const double tilt = r <= kCapRadius ? r * 0.15 : 0.35 + (r - kCapRadius) / (kKnobRadius - kCapRadius) * 0.9;
    const Vec3 normal = normalised(radial * std::sin(tilt) + Vec3 { 0, 0, 1 } * std::cos(tilt));
    const double a = kPointerAngle * kPi / 180.0;
    const double along = x * std::sin(a) - y * std::cos(a);
    const double across = std::fabs(x * std::cos(a) + y * std::sin(a));
    const bool ink = along > 0.12 && along < kKnobRadius - 0.05 && across < 0.065;
    const Rgba surface = opaque(plastic(ink ? kPointerInk : kWhitePlastic, normal, 0.5, ink ? 0.18 : 0.30, 24.0));
    return over(Rgba { surface.r * coverage, surface.g * coverage, surface.b * coverage, coverage },
        shadowOf(shadow * (1.0 - coverage)));
}

} // namespace

cairo_surface_t* drawIcon(int size)
{
    Pixmap icon(size, size);
    const double half = size * 0.5;
    const auto unit = [half](auto f) {
        return [half, f](double x, double y) { return f(x / half, y / half); };
    };
    icon.shade(0, 0, size, size, 4, half, half, unit(tileSample));
    icon.shade(0, 0, size, size, 4, half, half, unit(arcSample));
    icon.shade(0, 0, size, size, 4, half, half, unit(knobSample));
    return icon.toSurface();
}

} // namespace tarvex::artwork
