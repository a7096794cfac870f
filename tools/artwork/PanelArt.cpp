// The wrapper background (black tolex) and the front panel (a die-cast enclosure with a
// brushed, anodised face, corner screws and cream silk-screen printing), cut from one
// scene so that the panel's corners continue the background without a seam.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Layout.h"
#include "tools/artwork/PrintFont.h"
#include "tools/artwork/Shading.h"

#include <algorithm>
#include <vector>

namespace tarvex::artwork {

namespace {

// The scene is as tall as the panel, so the panel's 11 rows below the 440-row background still
// have tolex and shadow behind them.
constexpr int kSceneWidth = kBackgroundWidth;
constexpr int kSceneHeight = kPanelHeight; // the panel's hidden rows continue the scene

const Colour kTolex = rgb(34, 33, 32);
const Colour kFace = rgb(24, 62, 50);
const Colour kInk = rgb(238, 230, 208);

// Width in picture pixels of the band inside the enclosure edge whose surface tilts outwards.
constexpr double kBevel = 5.0;

// Device-pixel textures, looked up by the sub-pixel samplers in picture coordinates.
class Texture {
public:
    // Sizes are rounded to device pixels, so 634 at scale 1.5 becomes 951 cells.
    Texture(int width, int height, double scale)
        : k(scale)
        , w(static_cast<int>(std::lround(width * scale)))
        , h(static_cast<int>(std::lround(height * scale)))
        , values(static_cast<std::size_t>(w) * h)
    {
    }
    int width() const { return w; }
    int height() const { return h; }
    double scale() const { return k; }
    double& at(int x, int y) { return values[static_cast<std::size_t>(y) * w + x]; }
    double get(int x, int y) const
    {
        // Clamping repeats the edge cells, so neighbour lookups at the border stay in range.
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return values[static_cast<std::size_t>(y) * w + x];
    }
    double sample(double x, double y) const
    {
        // Converts picture coordinates to the device cell that contains them.
        return get(static_cast<int>(std::floor(x * k)), static_cast<int>(std::floor(y * k)));
    }

private:
    double k;
    int w, h;
    std::vector<double> values;
};

// Pebbled leather grain: ridged value noise gives bumps parted by fine creases.
Texture makeTolexHeight(double scale)
{
    // A height field. The two 1 - |noise| terms are the ridged part: they peak between creases
    // where the noise crosses zero.
    Texture t(kSceneWidth, kSceneHeight, scale);
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            const double px = x / scale, py = y / scale;
            const double a = 1.0 - std::fabs(valueNoise(px / 3.1, py / 3.1, 11));
            const double b = 1.0 - std::fabs(valueNoise(px / 7.3 + 40, py / 7.3, 12));
            const double c = valueNoise(px / 19.0, py / 19.0, 13);
            // cellNoise is indexed by device pixel rather than picture position, so this grain is
            // one device pixel fine at every scale.
            t.at(x, y) = a * 0.55 + b * 0.35 + c * 0.25 + cellNoise(x, y, 14) * 0.08;
        }
    return t;
}

// Brushing marks along x: long streaks that change from row to row, plus fine grain.
Texture makeBrushing(double scale)
{
    Texture t(kSceneWidth, kSceneHeight, scale);
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            const double px = x / scale, py = y / scale;
            // Dividing x by 90 while multiplying y by 0.9 stretches the noise along x, giving
            // streaks that change from row to row.
            t.at(x, y) = valueNoise(px / 90.0, py * 0.9, 21) * 0.55 + valueNoise(px / 23.0, py * 1.3 + 500, 22) * 0.3
                + cellNoise(x, y, 23) * 0.2;
        }
    return t;
}

struct Scene {
    explicit Scene(double scale)
        : tolex(makeTolexHeight(scale))
        , brushing(makeBrushing(scale))
    {
    }
    Texture tolex;
    Texture brushing;
    // The enclosure moved from panel into scene coordinates: (144, 2) to (492, 434).
    Box box { kEnclosure.left + kPanelX, kEnclosure.top, kEnclosure.right + kPanelX, kEnclosure.bottom };

    double enclosureDistance(double x, double y) const
    {
        return roundedBoxDistance(x, y, box.left, box.top, box.right, box.bottom, kEnclosureRadius);
    }

    Colour tolexColour(double x, double y) const
    {
        const double k = tolex.scale();
        const int ix = static_cast<int>(std::floor(x * k)), iy = static_cast<int>(std::floor(y * k));
        // Differences over two device pixels, as steep per picture pixel at every scale.
        const double dx = (tolex.get(ix + 1, iy) - tolex.get(ix - 1, iy)) * k;
        // Multiplying by k turns a difference per device pixel into a slope per picture pixel.
        const double dy = (tolex.get(ix, iy + 1) - tolex.get(ix, iy - 1)) * k;
        const Vec3 n = normalised({ -dx * 0.9, -dy * 0.9, 1.0 });
        Colour c = plastic(kTolex, n, 0.35, 0.05, 12.0);
        // Soft vignette and a little more light from the top left.
        const double u = x / kSceneWidth, v = y / kBackgroundHeight;
        // The vignette is centred at 45 % across and 40 % down. v is scaled by the background
        // height rather than the scene height. The last factor runs from 1.08 at the top-left
        // corner to 0.96 at the bottom-right.
        const double vignette = 1.0 - 0.45 * smoothstep(0.25, 0.95, std::hypot(u - 0.45, (v - 0.4) * 0.9));
        return c * (vignette * (1.08 - 0.12 * (u + v) * 0.5));
    }

    double enclosureShadow(double x, double y) const
    {
        // Same union of a soft and a contact shadow as the knob's, cast down and to the right of
        // the enclosure.
        const double soft = 0.72 * (1.0 - smoothstep(-10.0, 16.0, enclosureDistance(x - 6.0, y - 8.0)));
        const double contact = 0.55 * (1.0 - smoothstep(-1.0, 3.0, enclosureDistance(x - 1.0, y - 1.5)));
        return 1.0 - (1.0 - soft) * (1.0 - contact);
    }

    Colour faceColour(double x, double y, double d) const
    {
        const double streak = brushing.sample(x, y);
        const double u = (x - box.left) / (box.right - box.left), v = (y - box.top) / (box.bottom - box.top);
        const Colour albedo = kFace * (1.0 + 0.085 * streak);
        Vec3 n { 0, 0, 1 };
        // d is the signed distance to the enclosure edge, negative inside. Within kBevel of the
        // edge, t runs from 0 to 1. The tilt is asin(t), so t = 0.5 gives 30 degrees, and the
        // 0.985 cap keeps it below about 80 degrees.
        if (d > -kBevel) {
            const double t = (d + kBevel) / kBevel;
            const double tilt = std::asin(std::min(0.985, t));
            n = normalised(roundedBoxOutward(x, y, box.left, box.top, box.right, box.bottom, kEnclosureRadius)
                    * std::sin(tilt)
                + Vec3 { 0, 0, std::cos(tilt) });
        }
        Colour c = plastic(albedo, n, 0.55, 0.30, 18.0);
        // Broad sheen of the anodising towards the light.
        const double sheen = 0.10 * std::exp(-((u - 0.18) * (u - 0.18) + (v - 0.1) * (v - 0.1)) / 0.18);
        // The face darkens by up to 8 % towards the bottom. A broad, slightly green-tinted
        // highlight centred near the top-left corner is added on top.
        return c * (1.0 - 0.08 * v) + Colour { sheen * 0.7, sheen * 0.85, sheen * 0.8 };
    }
};

// Chrome pan-head Phillips screw, cross turned by its own angle.
Rgba screwSample(double x, double y, double turn)
{
    // Coordinates centred on the screw. Outside the head only its offset shadow is returned.
    constexpr double radius = 4.6;
    const double d = std::hypot(x, y);
    if (d > radius) {
        const double shadow = 0.5 * (1.0 - smoothstep(-1.2, 2.2, std::hypot(x - 1.0, y - 1.4) - radius));
        return shadowOf(shadow);
    }
    const double c = std::cos(turn), s = std::sin(turn);
    // Rotating by turn gives each screw its own slot angle. The cross is two bars, 1.3 wide and
    // 5.8 long.
    const double a = x * c + y * s, b = -x * s + y * c;
    const bool slot = (std::fabs(a) < 0.65 && std::fabs(b) < 2.9) || (std::fabs(b) < 0.65 && std::fabs(a) < 2.9);
    if (slot)
        return opaque(rgb(30, 31, 33));
    const Vec3 radial = d > 0 ? Vec3 { x / d, y / d, 0 } : Vec3 { 0, 0, 0 };
    // The slope grows with the radius and steepens over the last 1.2 pixels, rounding the head's
    // edge.
    const double slope = d / 6.5 + smoothstep(radius - 1.2, radius, d) * 1.2;
    return opaque(chrome(normalised(radial * slope + Vec3 { 0, 0, 1 }), { 0.9, 0.9, 0.92 }));
}

// Silk-screen ink stands a hair above the face: a faint shade below and right of it.
void ink(cairo_t* cr, bool stroke)
{
    // The stroke or fill consumes the path, so it is copied first to draw it twice. The offset
    // dark copy goes down first so the cream ink covers it.
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_save(cr);
    // save/restore keep the shadow's offset away from the second copy, which is appended at its
    // true position.
    cairo_translate(cr, 0.5, 0.7);
    cairo_append_path(cr, path);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.28);
    stroke ? cairo_stroke(cr) : cairo_fill(cr);
    cairo_restore(cr);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
    cairo_set_source_rgba(cr, kInk.r, kInk.g, kInk.b, 0.94);
    stroke ? cairo_stroke(cr) : cairo_fill(cr);
}

// Silk-screen printing, in panel coordinates.
void print(cairo_t* cr, const PrintFont& font)
{
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const auto& knob : kKnobs) {
        // Eleven ticks 30 degrees apart over the 300-degree sweep. Ticks 0, 5 and 10, the two ends
        // and noon, are longer and thicker. They start at radius 29.5, outside the 25-pixel skirt.
        for (int i = 0; i <= 10; ++i) {
            const double angle = (-kKnobSweepDegrees * 0.5 + kKnobSweepDegrees * i / 10) * kPi / 180.0;
            const bool major = i == 0 || i == 5 || i == 10;
            const double inner = 29.5, outer = major ? 33.5 : 32.0;
            const double dx = std::sin(angle), dy = -std::cos(angle);
            cairo_move_to(cr, knob.centre.x + dx * inner, knob.centre.y + dy * inner);
            cairo_line_to(cr, knob.centre.x + dx * outer, knob.centre.y + dy * outer);
            cairo_set_line_width(cr, major ? 1.5 : 1.1);
            ink(cr, true);
        }
        // Captions above a knob sit 38 pixels above its centre; those below sit 43 below.
        const double baseline = knob.captionAbove ? knob.centre.y - 38.0 : knob.centre.y + 43.0;
        font.addText(cr, knob.caption, knob.centre.x, baseline, 9.5, 1.1);
        ink(cr, false);
    }
    font.addText(cr, "SHAPE", kSwitchCentre.x, kSwitchCentre.y + 43.0, 9.5, 1.1);
    ink(cr, false);

    // Brand: wide capitals between two rules, and the line beneath.
    const double logoBaseline = 252.0;
    const double width = font.addText(cr, "TARVEX", kPanelWidth * 0.5, logoBaseline, 38.0, 6.0, 1.12);
    ink(cr, false);
    // The rule reaches 4 pixels past each end of the brand's measured width.
    const double half = width * 0.5 + 4.0;
    cairo_set_line_width(cr, 1.4);
    // Butt caps keep the rule exactly as long as computed.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr, kPanelWidth * 0.5 - half, logoBaseline + 10.5);
    cairo_line_to(cr, kPanelWidth * 0.5 + half, logoBaseline + 10.5);
    ink(cr, true);
    font.addText(cr, "FOUR-STAGE JFET PREAMP", kPanelWidth * 0.5, logoBaseline + 25.0, 8.0, 2.4);
    ink(cr, false);
}

// Both pictures are opaque: stored without an alpha channel.
cairo_surface_t* crop(cairo_surface_t* scene, int x, int y, int width, int height)
{
    // RGB24 drops the alpha channel. The SOURCE operator copies the scene's pixels instead of
    // blending them, and the negative offset puts (x, y) at the crop's origin.
    cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(part);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, scene, -x, -y);
    cairo_paint(cr);
    cairo_destroy(cr);
    return part;
}

} // namespace

PanelPictures drawPanelAndBackground(const PrintFont& font, double scale)
{
    const Scene scene(scale);
    Pixmap pixels(kSceneWidth, kSceneHeight, scale);

    // Layers run back to front: tolex darkened by the enclosure's shadow over the whole scene,
    // then the face, then the screws, then the cairo-drawn printing.
    pixels.shade(0, 0, kSceneWidth, kSceneHeight, 1, 0, 0, [&scene](double x, double y) {
        return over(shadowOf(scene.enclosureShadow(x, y)), opaque(scene.tolexColour(x, y)));
    });
    // The enclosure's bounds widened by one pixel. Outside the rounded box the sampler returns
    // transparent, so the tolex shows through at the corners.
    const int left = static_cast<int>(scene.box.left) - 1, right = static_cast<int>(scene.box.right) + 1;
    const int top = static_cast<int>(scene.box.top) - 1, bottom = static_cast<int>(scene.box.bottom) + 1;
    pixels.shade(left, std::max(top, 0), right, bottom, 3, 0, 0, [&scene](double x, double y) {
        const double d = scene.enclosureDistance(x, y);
        return d > 0 ? Rgba {} : opaque(scene.faceColour(x, y, d));
    });
    const Point screws[] = { { 17, 16 }, { 341, 16 }, { 17, 420 }, { 341, 420 } };
    const double turns[] = { 0.21, 0.64, 1.13, 0.42 };
    for (int i = 0; i < 4; ++i) {
        const double cx = screws[i].x + kPanelX, cy = screws[i].y;
        const double turn = turns[i];
        // A 17 x 17 box around each screw centre covers the head and its offset shadow.
        pixels.shade(static_cast<int>(cx) - 8, static_cast<int>(cy) - 8, static_cast<int>(cx) + 9,
            static_cast<int>(cy) + 9, 4, cx, cy, [turn](double x, double y) { return screwSample(x, y, turn); });
    }

    cairo_surface_t* surface = pixels.toSurface();
    cairo_t* cr = cairo_create(surface);
    // Scaling to device pixels lets print work in picture units. The translation puts them in
    // panel coordinates.
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, kPanelX, 0);
    print(cr, font);
    cairo_destroy(cr);
    // Completes the cairo drawing before the surface's pixels are read by the crops.
    cairo_surface_flush(surface);

    PanelPictures pictures;
    // Background at x 0, 634 x 440; panel at x 139, 358 x 451. Each is converted to device pixels
    // for the current scale.
    pictures.background = crop(surface, pixels.toDevice(0), 0, pixels.toDevice(kBackgroundWidth),
        pixels.toDevice(kBackgroundHeight));
    pictures.panel = crop(surface, pixels.toDevice(kPanelX), 0, pixels.toDevice(kPanelWidth),
        pixels.toDevice(kPanelHeight));
    cairo_surface_destroy(surface);
    return pictures;
}

} // namespace tarvex::artwork
