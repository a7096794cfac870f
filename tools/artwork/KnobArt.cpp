// White plastic skirted knob: a fluted cap with a dished top on a conical skirt, a black
// pointer line on both, lit from the top left, casting a soft shadow on the panel.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Layout.h"
#include "tools/artwork/Shading.h"

namespace tarvex::artwork {

namespace {

// Radii in picture pixels from the knob centre. knobSample's zones rely on the order kCapTopRadius
// < kCapRadius < kRimStart < kSkirtRadius. A 50-pixel skirt leaves room in the 100-pixel frame for
// the shadow.
constexpr double kSkirtRadius = 25.0;
constexpr double kRimStart = 23.0;
constexpr double kCapRadius = 17.5;
constexpr double kCapTopRadius = 14.0;
constexpr double kCapHeight = 7.0; // above the skirt, for the cap's shadow
constexpr int kFlutes = 36;

const Colour kWhitePlastic = rgb(242, 240, 233);
const Colour kPointerInk = rgb(28, 28, 30);

// Two discs offset down-right, a wide soft one and a tight contact one, are joined as 1 - (1 -
// a)(1 - b) so they never sum past 1. Full overlap gives 1 - 0.58 * 0.55 = 0.681.
double panelShadow(double x, double y)
{
    const double soft = 0.42 * (1.0 - smoothstep(-5.0, 7.0, std::hypot(x - 3.0, y - 4.2) - kSkirtRadius));
    const double contact = 0.45 * (1.0 - smoothstep(-1.5, 1.8, std::hypot(x - 0.5, y - 0.8) - kSkirtRadius));
    return 1.0 - (1.0 - soft) * (1.0 - contact);
}

// Capsule test against the segment from..to along the unit direction (dirX, dirY). Clamping
// "along" onto the segment before measuring the distance gives the line round ends of radius
// halfWidth.
bool onPointer(double x, double y, double dirX, double dirY, double from, double to, double halfWidth)
{
    const double along = x * dirX + y * dirY;
    const double across = std::fabs(x * dirY - y * dirX);
    if (along < from - halfWidth || along > to + halfWidth)
        return false;
    const double end = along < from ? from : (along > to ? to : along);
    return std::hypot(along - end, across) <= halfWidth;
}

// Coordinates are centred on the knob with y downwards, as the radius tests show. angle is in
// radians, clockwise from 12 o'clock.
Rgba knobSample(double x, double y, double angle)
{
    const double r = std::hypot(x, y);
    if (r > kSkirtRadius)
        return shadowOf(panelShadow(x, y));

    // Angle 0 gives (0, -1), straight up on screen.
    const double dirX = std::sin(angle), dirY = -std::cos(angle);
    const Vec3 radial = r > 1e-9 ? Vec3 { x / r, y / r, 0 } : Vec3 { 0, 0, 0 };
    const Vec3 tangent = { -radial.y, radial.x, 0 };
    const Vec3 up = { 0, 0, 1 };
    Vec3 normal;
    double occlusion = 1.0;
    bool ink = false;

    // Three zones: the domed cap top, the cap's rounded and fluted edge, and the conical skirt
    // with its steeper rim.
    if (r <= kCapTopRadius) {
        normal = normalised(Vec3 { x * 0.012, y * 0.012, 1 }); // slightly domed top
        ink = onPointer(x, y, dirX, dirY, 3.2, 12.6, 1.2);
    } else if (r <= kCapRadius) {
        const double u = (r - kCapTopRadius) / (kCapRadius - kCapTopRadius);
        const double tilt = u * u * 1.2;
        // Subtracting angle turns the flutes with the pointer from frame to frame. The smoothstep
        // fades them in across the outer part of the edge band.
        const double flute = 0.5 * std::sin(kFlutes * (std::atan2(y, x) - angle)) * smoothstep(0.35, 0.8, u);
        normal = normalised(radial * std::sin(tilt) + tangent * flute + up * std::cos(tilt));
        ink = onPointer(x, y, dirX, dirY, 3.2, 12.6, 1.2);
    } else {
        // The skirt keeps a 0.30 radian slope up to kRimStart, then rises to 1.35 at the outer
        // edge.
        const double tilt = r < kRimStart ? 0.30 : 0.30 + (r - kRimStart) / (kSkirtRadius - kRimStart) * 1.05;
        normal = normalised(radial * std::sin(tilt) + up * std::cos(tilt));
        // Darkens the skirt by up to 35 % at the cap's foot, fading over a length of about 1.4
        // pixels.
        occlusion = 1.0 - 0.35 * std::exp(-(r - kCapRadius) / 1.4);
        const Vec3 l = lightDirection();
        const double reach = kCapHeight / l.z;
        // Steps from the skirt point towards the light by the cap height's horizontal reach. If
        // that point falls inside the cap, the cap hides the light there, down to 62 %.
        const double lit = smoothstep(kCapRadius - 1.0, kCapRadius + 3.0, std::hypot(x + l.x * reach, y + l.y * reach));
        occlusion *= 0.62 + 0.38 * lit;
        ink = onPointer(x, y, dirX, dirY, 19.2, 23.8, 1.0);
    }
    const Colour albedo = ink ? kPointerInk : kWhitePlastic;
    return opaque(plastic(albedo, normal, 0.5, ink ? 0.18 : 0.30, 24.0) * occlusion);
}

} // namespace

// Linear from -150 degrees at frame 0 to +150 at frame 98, with frame 49 exactly at noon.
double knobFrameAngle(int frame)
{
    return -kKnobSweepDegrees * 0.5 + kKnobSweepDegrees * frame / (kKnobFrames - 1);
}

cairo_surface_t* drawKnobStrip(double scale)
{
    const int size = kKnobFrameSize;
    // The frames are stacked vertically, with frame i occupying rows i * 100 to i * 100 + 99.
    Pixmap strip(size, size * kKnobFrames, scale);
    for (int frame = 0; frame < kKnobFrames; ++frame) {
        const double angle = knobFrameAngle(frame) * kPi / 180.0;
        const int top = frame * size;
        strip.shade(0, top, size, top + size, 4, size * 0.5, top + size * 0.5,
            [angle](double x, double y) { return knobSample(x, y, angle); });
    }
    return strip.toSurface();
}

} // namespace tarvex::artwork
