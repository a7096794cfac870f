// Small per-pixel renderer: surfaces are described by a normal and a material at every
// sample point and lit by one light from the top left. All arithmetic is plain double
// precision without library randomness, so the same program gives the same pixels.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace tarvex::artwork {

constexpr double kPi = 3.14159265358979323846;

struct Vec3 {
    double x, y, z;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
inline Vec3 operator*(Vec3 a, double s) { return { a.x * s, a.y * s, a.z * s }; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 normalised(Vec3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

double clamp01(double v);
double smoothstep(double edge0, double edge1, double x);
double mix(double a, double b, double t);

// Image axes: x to the right, y down, z towards the viewer.
Vec3 lightDirection();

// Straight (not premultiplied) colour, 0 to 1 per channel.
struct Colour {
    double r, g, b;
};
inline Colour operator*(Colour c, double s) { return { c.r * s, c.g * s, c.b * s }; }
inline Colour operator+(Colour a, Colour b) { return { a.r + b.r, a.g + b.g, a.b + b.b }; }
inline Colour operator*(Colour a, Colour b) { return { a.r * b.r, a.g * b.g, a.b * b.b }; }
Colour mix(Colour a, Colour b, double t);
Colour rgb(int r, int g, int b);

// Matte or glossy dielectric (plastic, paint, anodising): diffuse plus a white highlight.
Colour plastic(Colour albedo, Vec3 normal, double ambient, double specular, double shininess);
// Polished metal: the studio the surface reflects, tinted.
Colour chrome(Vec3 normal, Colour tint);

// Premultiplied RGBA sample.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};
Rgba opaque(Colour c);
Rgba shadowOf(double alpha); // black at that opacity
Rgba over(Rgba top, Rgba bottom);

// Premultiplied floating-point image of a picture `width` x `height` pixels at 100 %,
// held at `scale` device pixels per picture pixel.
class Pixmap {
public:
    Pixmap(int width, int height, double scale = 1.0);

    int width() const { return w; }
    int height() const { return h; }
    Rgba& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * w + x]; }
    const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }

    double scale() const { return k; }

    // Composites f(x, y) over the rectangle, f being sampled n x n times per device
    // pixel at continuous picture coordinates relative to (originX, originY); device
    // pixel i spans [i, i + 1) / scale. The rectangle is in picture pixels.
    template <class F>
    void shade(int left, int top, int right, int bottom, int n, double originX, double originY, F f)
    {
        const double inv = 1.0 / (n * n);
        const int x0 = toDevice(left), x1 = toDevice(right), y0 = toDevice(top), y1 = toDevice(bottom);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgba sum;
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i) {
                        const Rgba s = f((x + (i + 0.5) / n) / k - originX, (y + (j + 0.5) / n) / k - originY);
                        sum.r += s.r;
                        sum.g += s.g;
                        sum.b += s.b;
                        sum.a += s.a;
                    }
                sum.r *= inv;
                sum.g *= inv;
                sum.b *= inv;
                sum.a *= inv;
                at(x, y) = over(sum, at(x, y));
            }
    }

    // A new Cairo ARGB32 image surface with these pixels (the caller destroys it).
    cairo_surface_t* toSurface() const;

    int toDevice(double v) const { return static_cast<int>(std::lround(v * k)); }

private:
    double k;
    int w, h;
    std::vector<Rgba> pixels;
};

// Lattice value noise from an integer hash: the value at a point depends only on the
// point and the seed, never on the order of evaluation. Range about -1 to 1.
double valueNoise(double x, double y, std::uint32_t seed);
// Noise of one pixel cell, uniform in -1 to 1.
double cellNoise(int x, int y, std::uint32_t seed);

// Signed distance to a rounded rectangle (negative inside) and its outward gradient.
double roundedBoxDistance(double x, double y, double left, double top, double right, double bottom, double radius);
Vec3 roundedBoxOutward(double x, double y, double left, double top, double right, double bottom, double radius);

// Signed distance from p to the capsule a-b of radius r.
double capsuleDistance(double px, double py, double ax, double ay, double bx, double by, double r);

} // namespace tarvex::artwork
