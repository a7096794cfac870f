/*
 * Implements the shading helpers: scalar easing and blending, one fixed light, and two material
 * models that turn a surface normal into a straight Colour. It also provides premultiplied
 * compositing, the Pixmap's conversion to a Cairo surface, integer-hash noise, and signed
 * distances to rounded boxes and capsules. Materials may return channels above 1. Those stay
 * unclamped until opaque or shadowOf turn them into the premultiplied Rgba that over composites
 * and toSurface quantises.
 */
#include "tools/artwork/Shading.h"

#include <algorithm>

namespace tarvex::artwork {

double clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

double smoothstep(double edge0, double edge1, double x)
{
    const double t = clamp01((x - edge0) / (edge1 - edge0));
    // Hermite ease: x a quarter of the way between the edges gives t 0.25 and a result of 0.15625,
    // and x halfway gives 0.5.
    return t * t * (3.0 - 2.0 * t);
}

double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

Colour mix(Colour a, Colour b, double t)
{
    return { mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t) };
}

Colour rgb(int r, int g, int b)
{
    return { r / 255.0, g / 255.0, b / 255.0 };
}

Vec3 lightDirection()
{
    // The light comes from the upper left and towards the viewer, because y grows downwards.
    return normalised({ -0.55, -0.75, 1.1 });
}

Colour plastic(Colour albedo, Vec3 normal, double ambient, double specular, double shininess)
{
    const Vec3 light = lightDirection();
    // Blinn half vector between the light and the view direction, which points straight out of the
    // image along +z.
    const Vec3 half = normalised(light + Vec3 { 0, 0, 1 });
    const double diffuse = std::max(0.0, dot(normal, light));
    const double highlight = specular * std::pow(std::max(0.0, dot(normal, half)), shininess);
    // ambient is the share of albedo kept with no direct light: ambient 0.3 with diffuse 0.5 keeps
    // 0.65 of albedo. The white highlight is added on top and can push channels past 1.
    return albedo * (ambient + (1.0 - ambient) * diffuse) + Colour { highlight, highlight, highlight };
}

// A studio seen in polished metal: a bright ceiling and soft box towards the light, a
// dark band below the horizon and a grey floor. Flat faces reflect the room behind the
// viewer, a mid grey.
Colour chrome(Vec3 n, Colour tint)
{
    // The view vector (0, 0, 1) reflected about n. A flat face gives r = (0, 0, 1), so v starts at
    // 0.50, and the light term brings it to about 0.58.
    const Vec3 r = { 2 * n.z * n.x, 2 * n.z * n.y, 2 * n.z * n.z - 1 };
    double v = 0.50 - 0.30 * r.y - 0.10 * r.x;
    v -= 0.22 * std::exp(-(r.y - 0.45) * (r.y - 0.45) / 0.02); // horizon
    v += 0.25 * smoothstep(0.6, 0.95, r.y); // floor
    const double facing = std::max(0.0, dot(r, lightDirection()));
    v += 0.22 * std::pow(facing, 4.0) + 0.65 * std::pow(facing, 40.0);
    return tint * v;
}

Rgba opaque(Colour c)
{
    return { clamp01(c.r), clamp01(c.g), clamp01(c.b), 1.0 };
}

Rgba shadowOf(double alpha)
{
    return { 0, 0, 0, clamp01(alpha) };
}

Rgba over(Rgba top, Rgba bottom)
{
    // k is the share of bottom that shows through, so an opaque top hides bottom completely.
    const double k = 1.0 - top.a;
    return { top.r + bottom.r * k, top.g + bottom.g * k, top.b + bottom.b * k, top.a + bottom.a * k };
}

// The stored size is the picture size times scale, rounded: 100 x 50 at scale 1.5 holds 150 x 75
// samples, all transparent black.
Pixmap::Pixmap(int width, int height, double scale)
    : k(scale)
    , w(static_cast<int>(std::lround(width * scale)))
    , h(static_cast<int>(std::lround(height * scale)))
    , pixels(static_cast<std::size_t>(w) * h)
{
}

namespace {

std::uint32_t toByte(double v)
{
    return static_cast<std::uint32_t>(std::lround(clamp01(v) * 255.0));
}

std::uint32_t hash(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    // The mixing uses wrap-around unsigned arithmetic, so the result depends only on x, y and
    // seed. Negative coordinates are converted to unsigned first.
    std::uint32_t h = seed ^ 0x9e3779b9u;
    h ^= static_cast<std::uint32_t>(x) * 0x85ebca6bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xc2b2ae35u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

} // namespace

cairo_surface_t* Pixmap::toSurface() const
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Cairo requires a flush before the surface's data is written directly, and mark_dirty after.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        // Rows are addressed by Cairo's byte stride, which can be wider than four bytes times w.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const Rgba& p = at(x, y);
            const std::uint32_t a = toByte(p.a);
            // Premultiplied channels never exceed alpha.
            const auto channel = [a](double v) { return std::min(a, toByte(v)); };
            row[x] = (a << 24) | (channel(p.r) << 16) | (channel(p.g) << 8) | channel(p.b);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

double cellNoise(int x, int y, std::uint32_t seed)
{
    // hash divided by 2^31 lies in [0, 2), so the result lies in [-1, 1); hash 0 gives -1.
    return hash(x, y, seed) / 2147483648.0 - 1.0;
}

double valueNoise(double x, double y, std::uint32_t seed)
{
    const double fx = std::floor(x), fy = std::floor(y);
    // floor comes before the cast so that negative coordinates pick the cell below: -0.5 gives
    // cell -1, not 0.
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    // Eased weights make the interpolation flat at lattice points, so cell edges show no creases.
    const double tx = smoothstep(0, 1, x - fx), ty = smoothstep(0, 1, y - fy);
    const double top = mix(cellNoise(ix, iy, seed), cellNoise(ix + 1, iy, seed), tx);
    const double bottom = mix(cellNoise(ix, iy + 1, seed), cellNoise(ix + 1, iy + 1, seed), tx);
    return mix(top, bottom, ty);
}

double roundedBoxDistance(double x, double y, double left, double top, double right, double bottom, double radius)
{
    const double cx = (left + right) * 0.5, cy = (top + bottom) * 0.5;
    // q is the point's offset past a box shrunk by radius on every side. For box 0..10 x 0..10
    // with radius 2, point (12, 5) gives qx 4 and qy -3, so the distance is 4 - 2 = 2.
    const double qx = std::fabs(x - cx) - ((right - left) * 0.5 - radius);
    const double qy = std::fabs(y - cy) - ((bottom - top) * 0.5 - radius);
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - radius;
}

Vec3 roundedBoxOutward(double x, double y, double left, double top, double right, double bottom, double radius)
{
    // A central difference with a 0.25 step gives the direction only. Where the two differences
    // cancel, as at the centre of a square, the result is the zero vector.
    const double e = 0.25;
    const double dx = roundedBoxDistance(x + e, y, left, top, right, bottom, radius)
        - roundedBoxDistance(x - e, y, left, top, right, bottom, radius);
    const double dy = roundedBoxDistance(x, y + e, left, top, right, bottom, radius)
        - roundedBoxDistance(x, y - e, left, top, right, bottom, radius);
    const double len = std::sqrt(dx * dx + dy * dy);
    return len > 0 ? Vec3 { dx / len, dy / len, 0 } : Vec3 { 0, 0, 0 };
}

double capsuleDistance(double px, double py, double ax, double ay, double bx, double by, double r)
{
    const double abx = bx - ax, aby = by - ay;
    // The projection onto a-b is clamped to the ends, so points beyond them measure to the end
    // circles.
    const double t = clamp01(((px - ax) * abx + (py - ay) * aby) / (abx * abx + aby * aby));
    const double dx = px - (ax + abx * t), dy = py - (ay + aby * t);
    return std::sqrt(dx * dx + dy * dy) - r;
}

} // namespace tarvex::artwork
