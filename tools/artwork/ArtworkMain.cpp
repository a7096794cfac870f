// tarvex-make-artwork: draws the product's bitmaps into a folder. Deterministic: the
// same program on the same system libraries writes the same bytes on every run.
//
//   tarvex-make-artwork <output folder> [--preview <file.png>] [--scale <N>]
//   tarvex-make-artwork --icons <output folder>
//
// The preview is the whole window as the editor will compose it (background, panel,
// knobs, switches), for checking the alignment by eye. With --scale N (a whole number
// from 2) the same pictures are drawn with N device pixels per picture pixel and named
// Name@Nx.png, the editor's pictures for screens scaled above 100 %.

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Layout.h"
#include "tools/artwork/PrintFont.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

namespace {

using namespace tarvex::artwork;

bool save(cairo_surface_t* surface, const std::string& folder, std::string name, int scale)
{
    if (scale != 1)
        name.insert(name.rfind('.'), "@" + std::to_string(scale) + "x");
    const std::string path = folder + "/" + name;
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "tarvex-make-artwork: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
        return false;
    }
    return true;
}

// Clips to the destination rectangle and shifts the picture up by sourceY, so only one w x h
// window of a strip shows at (x, y). For example, knob frame 30 lands with sourceY 3000.
void paintPart(cairo_t* cr, cairo_surface_t* picture, double x, double y, double sourceY, double w, double h)
{
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_set_source_surface(cr, picture, x, y - sourceY);
    cairo_paint(cr);
    cairo_restore(cr);
}

// The window at 636 x 488: bars of 24 pixels, content area at (1, 24).
bool savePreview(const std::string& path, cairo_surface_t* background, cairo_surface_t* panel, cairo_surface_t* knob,
    cairo_surface_t* toggle, cairo_surface_t* footswitch)
{
    // The content area (1, 24) to (635, 464) sits between the two translucent bars. The bars cover
    // rows 1 to 22 and 465 to 486, and the black paint leaves a one-pixel frame around everything.
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 636, 488);
    cairo_t* cr = cairo_create(window);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 16 / 255.0);
    cairo_rectangle(cr, 1, 1, 634, 22);
    cairo_rectangle(cr, 1, 465, 634, 22);
    cairo_fill(cr);
    // The clip keeps the content area's size, so the panel's extra 11 rows are cut off here as in
    // the editor. The first translation puts drawing in background coordinates, and the second in
    // the panel coordinates that Layout.h uses.
    cairo_save(cr);
    cairo_rectangle(cr, 1, 24, kBackgroundWidth, kBackgroundHeight);
    cairo_clip(cr);
    cairo_translate(cr, 1, 24);
    cairo_set_source_surface(cr, background, 0, 0);
    cairo_paint(cr);
    cairo_translate(cr, kPanelX, 0);
    cairo_set_source_surface(cr, panel, 0, 0);
    cairo_paint(cr);
    // One frame index per entry of kKnobs, in the same order. Frame 49 is knobFrameAngle(49) =
    // -150 + 300 * 49 / 98 = 0 degrees, the pointer at noon; frame 30 is about -58 degrees.
    const int frames[] = { 30, 49, 60, 70, 85, 49 };
    int i = 0;
    for (const auto& place : kKnobs) {
        // Top-left of the frame box from the knob centre; BASS at (65, 58) gives (15, 8).
        const double left = place.centre.x - kKnobFrameSize / 2, top = place.centre.y - kKnobFrameSize / 2;
        paintPart(cr, knob, left, top, frames[i++] * kKnobFrameSize, kKnobFrameSize, kKnobFrameSize);
    }
    // Source row 0 shows the switch strip's first state.
    paintPart(cr, toggle, kSwitchCentre.x - kSwitchWidth / 2, kSwitchCentre.y - kSwitchHeight / 2, 0, kSwitchWidth,
        kSwitchHeight);
    // A source offset of one state height shows the footswitch strip's second state, starting at
    // row 270.
    paintPart(cr, footswitch, kFootswitchOrigin.x, kFootswitchOrigin.y, kFootswitchHeight, kFootswitchWidth,
        kFootswitchHeight);
    cairo_restore(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(window, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(window);
    if (!ok)
        std::fprintf(stderr, "tarvex-make-artwork: cannot write %s\n", path.c_str());
    return ok;
}

// The application icon at the desktop's usual sizes, as hicolor/NxN/apps/tarvex.png.
bool saveIcons(const std::string& folder)
{
    // The error_code overload keeps create_directories from throwing. A folder that cannot be made
    // shows up as a failed save. save is called before "&& ok", so every size is still attempted
    // after a failure.
    bool ok = true;
    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 }) {
        const std::string apps = folder + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code error;
        std::filesystem::create_directories(apps, error);
        cairo_surface_t* icon = drawIcon(size);
        ok = save(icon, apps, "tarvex.png", 1) && ok;
        cairo_surface_destroy(icon);
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // The icon mode needs exactly these two arguments. Any other use of "--icons" falls through to
    // the general parser, where a leading '-' leads to the usage text.
    if (argc == 3 && std::string(argv[1]) == "--icons") {
        const bool ok = saveIcons(argv[2]);
        cairo_debug_reset_static_data();
        return ok ? 0 : 1;
    }
    std::string folder, preview;
    int scale = 1;
    // Options may come in any order. The first argument without a leading '-' becomes the folder.
    // A second such argument, an unknown option, or an option without a usable value clears the
    // folder.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --scale accepts only values that atoi reads as 1 to 4. A non-number reads as 0 and is
        // rejected, and "--scale" then fails the later branches as well.
        if (arg == "--preview" && i + 1 < argc)
            preview = argv[++i];
        else if (arg == "--scale" && i + 1 < argc && std::atoi(argv[i + 1]) >= 1 && std::atoi(argv[i + 1]) <= 4)
            scale = std::atoi(argv[++i]);
        else if (folder.empty() && !arg.empty() && arg[0] != '-')
            folder = arg;
        else {
            // An empty folder is what makes the usage check below fire; for example "out extra"
            // ends here at "extra".
            folder.clear();
            break;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: tarvex-make-artwork <output folder> [--preview <file.png>] [--scale <N>]\n"
                             "       tarvex-make-artwork --icons <output folder>\n");
        // Exit code 2 means a usage error; 1 below means a failed write or a thrown exception.
        return 2;
    }

    bool ok = true;
    try {
        const PrintFont font;
        const PanelPictures scene = drawPanelAndBackground(font, scale);
        cairo_surface_t* knob = drawKnobStrip(scale);
        cairo_surface_t* toggle = drawMetalSwitch(scale);
        cairo_surface_t* footswitch = drawFootswitch(scale);
        // Each save runs before "&& ok", so all five files are attempted even after one fails.
        ok = save(scene.background, folder, "ContainerBackground.png", scale) && ok;
        ok = save(scene.panel, folder, "TarvexFrontPanel.png", scale) && ok;
        ok = save(knob, folder, "PlasticKnobWhite.png", scale) && ok;
        ok = save(toggle, folder, "MetalSwitch.png", scale) && ok;
        ok = save(footswitch, folder, "Footswitch.png", scale) && ok;
        // The preview composes the pictures one picture pixel per window pixel, so at a scale
        // above 1 it is skipped without a message.
        if (!preview.empty() && scale == 1)
            ok = savePreview(preview, scene.background, scene.panel, knob, toggle, footswitch) && ok;
        // Artwork.h makes each picture the caller's to destroy; all five are released here, before
        // cairo's static data is reset.
        for (cairo_surface_t* s : { scene.background, scene.panel, knob, toggle, footswitch })
            cairo_surface_destroy(s);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvex-make-artwork: %s\n", e.what());
        return 1;
    }
    cairo_debug_reset_static_data();
    return ok ? 0 : 1;
}
