// The editor's drawing costs on the kit, off-screen (the window only copies
// the back buffer): a full repaint of a 636 x 488 frame holding a window's
// worth of views (the product's layout with artwork of the product's sizes),
// an idle tick with nothing changed, and the memory one open editor takes
// beyond the shared, decoded bitmaps.

#include "gui/FilmstripKnob.h"
#include "gui/OnOffSwitch.h"
#include "gui/OptionMenu.h"
#include "gui/TextButton.h"
#include "gui/VectorSimpleKnob.h"
#include "gui/kit/CFrame.h"
#include "gui/kit/CTextEdit.h"
#include "gui/kit/CTextLabel.h"
#include "tests/support/GeneratedBitmap.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvex {
namespace {

using test::encodePng;

// Artwork of the product's sizes, drawn here and compiled in at run time
// through the same lookup as the real resources.
void registerArtwork()
{
    static std::vector<std::vector<unsigned char>> pngs;
    static std::vector<EmbeddedResource> table;
    if (!table.empty())
        return;
    auto gradient = [](double r, double g, double b) {
        return [=](cairo_t* cr) {
            cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 500);
            cairo_pattern_add_color_stop_rgb(p, 0, r, g, b);
            cairo_pattern_add_color_stop_rgb(p, 1, r / 3, g / 3, b / 3);
            cairo_set_source(cr, p);
            cairo_paint(cr);
            cairo_pattern_destroy(p);
        };
    };
    // Sizes match the views that show them. 634 × 440 is the content area, and 358 × 451 is the
    // panel.
    pngs.push_back(encodePng(634, 440, gradient(0.3, 0.3, 0.35)));
    pngs.push_back(encodePng(358, 451, gradient(0.6, 0.5, 0.4)));
    // 99 frames of 100 × 100, one per knob position. From frame 0 to frame 98 the pointer's angle
    // runs from 3π/4 to 9π/4, a sweep of 3π/2.
    pngs.push_back(encodePng(100, 9900, [](cairo_t* cr) {
        for (int i = 0; i < 99; ++i)
        {
            const double a = 3 * M_PI / 4 + i / 98.0 * 3 * M_PI / 2;
            cairo_arc(cr, 50, i * 100 + 50, 30, 0, 2 * M_PI);
            cairo_set_source_rgba(cr, 0.95, 0.95, 0.95, 1);
            cairo_fill(cr);
            cairo_move_to(cr, 50, i * 100 + 50);
            cairo_line_to(cr, 50 + std::cos(a) * 28, i * 100 + 50 + std::sin(a) * 28);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_stroke(cr);
        }
    }));
    // The metal switch's 40 × 40 view shows half of this 40 × 80 strip. The footswitch's 54 × 130
    // view shows half of the next 54 × 260 one.
    pngs.push_back(encodePng(40, 80, gradient(0.7, 0.7, 0.7)));
    pngs.push_back(encodePng(54, 260, gradient(0.5, 0.5, 0.5)));
    // In the same order as the `pngs` pushes above, since entry i pairs name i with image i.
    const char* names[] = {"ContainerBackground.png", "TarvexFrontPanel.png", "PlasticKnobWhite.png",
                           "MetalSwitch.png", "Footswitch.png"};
    for (size_t i = 0; i < pngs.size(); ++i)
        table.push_back({names[i], pngs[i].data(), pngs[i].size()});
    // The table points into `pngs`, and both are static, so the bytes outlive the registration.
    // The empty-table check above makes this happen once across all benchmarks.
    Bitmap::registerResources(table.data(), table.size());
}

// Value changes go nowhere, so the benchmarks time drawing only.
struct NullListener : IControlListener
{
    void valueChanged(CControl*) override {}
};

NullListener listener;

// Frameless, on a transparent background, in Arial 10. The caller adds it to a container.
CTextLabel* label(const CRect& r, const char* text)
{
    auto* l = new CTextLabel(r, text, nullptr, CTextLabel::kNoFrame);
    l->setFont(Font::arial(10));
    l->setBackColour(colours::transparent);
    return l;
}

// A window of the product's shape: content area with the panel's eight
// controls, two bars with their labels, buttons, menus, field and knobs.
CFrame* buildEditor()
{
    const double W = 636;
    const double H = 488;
    // No parent window, so the frame draws off-screen.
    auto* frame = new CFrame(CRect(0, 0, W, H), nullptr);
    frame->enableTooltips(true, 1000);
    auto* content = new CViewContainer(CRect(1, 24, 635, 464));
    Bitmap* bg = Bitmap::getShared("ContainerBackground.png");
    content->setBackground(bg);
    // Each `getShared` is matched by a `forget` once its views hold the bitmap.
    bg->forget();
    auto* panel = new CViewContainer(CRect(139, 0, 497, 451));
    Bitmap* front = Bitmap::getShared("TarvexFrontPanel.png");
    panel->setBackground(front);
    front->forget();
    Bitmap* strip = Bitmap::getShared("PlasticKnobWhite.png");
    // Knob centres in panel coordinates. Each knob gets a 100 × 100 rectangle, one strip frame.
    const double knobs[][2] = {{65, 58}, {141, 58}, {217, 58}, {293, 58}, {65, 136}, {293, 136}};
    int tag = 1;
    for (const auto& k : knobs)
    {
        auto* knob = new FilmstripKnob(CRect(k[0] - 50, k[1] - 50, k[0] + 50, k[1] + 50), &listener, tag++, strip);
        // `tag` has already advanced, so the first knob (tag 1) is set to 0.3 + 0.2 = 0.5 and the
        // sixth (tag 6) to 0.3 + 0.7 = 1.0.
        knob->setValueNormalized(0.3f + 0.1f * tag);
        panel->addView(knob);
    }
    strip->forget();
    Bitmap* metal = Bitmap::getShared("MetalSwitch.png");
    panel->addView(new OnOffSwitch(CRect(159, 70, 199, 110), &listener, 8, metal));
    metal->forget();
    Bitmap* foot = Bitmap::getShared("Footswitch.png");
    panel->addView(new OnOffSwitch(CRect(153, 142, 207, 272), &listener, 0, foot));
    foot->forget();
    content->addView(panel);
    frame->addView(content);

    // Bars at y 0 and y 464 frame the content area, which runs from 24 to 464.
    for (double top : {0.0, H - 24})
    {
        auto* bar = new CViewContainer(CRect(0, top, W, top + 24));
        bar->setBackgroundColour(colours::black);
        auto* inner = new CViewContainer(CRect(1, 1, W - 1, 23));
        // White at alpha 16 over the black bar.
        inner->setBackgroundColour(Colour(255, 255, 255, 16));
        bar->addView(inner);
        frame->addView(bar);
        // The top bar holds the bank field, buttons and preset menu. The bottom bar holds labels,
        // two small knobs and two menus.
        if (top == 0.0)
        {
            inner->addView(label(CRect(6, 6, 36, 17), "BANK"));
            auto* name = new CTextEdit(CRect(39, 3, 113, 19), &listener, 6007, "Factory bank");
            name->setFont(Font::arial(10));
            name->setFrameColour(colours::grey);
            inner->addView(name);
            const struct
            {
                double l, r;
                const char* t;
            } buttons[] = {{117, 149, "Load"}, {153, 185, "Save"}, {345, 361, "+"}, {365, 381, "-"},
                           {385, 425, "Revert"}, {429, 469, "Store"}, {535, 571, "Copy"}, {575, 611, "Paste"},
                           {615, 631, "?"}};
            for (const auto& b : buttons)
            {
                // All nine buttons share tag 6000 and show their caption as a tooltip.
                auto* button = new TextButton(CRect(b.l, 3, b.r, 19), &listener, 6000, String(b.t));
                button->setTooltipText(b.t);
                inner->addView(button);
            }
            inner->addView(label(CRect(193, 6, 239, 17), "PRESET"));
            inner->addView(label(CRect(479, 6, 531, 17), "SETTINGS"));
            auto* presets = new OptionMenu(CRect(241, 3, 341, 19), &listener, 6002, nullptr, nullptr,
                                           COptionMenu::kCheckStyle);
            for (int i = 1; i <= 12; ++i)
                presets->addEntry(("Preset " + std::to_string(i)).c_str());
            presets->setBackColour(colours::black);
            inner->addView(presets);
        }
        else
        {
            for (const auto& l : {std::make_pair(CRect(7, 6, 47, 17), "64 bit"),
                                  std::make_pair(CRect(55, 6, 90, 17), "INPUT"),
                                  std::make_pair(CRect(270, 6, 354, 17), "OVERSAMPLING"),
                                  std::make_pair(CRect(396, 6, 446, 17), "ROUTING"),
                                  std::make_pair(CRect(516, 6, 561, 17), "OUTPUT"),
                                  std::make_pair(CRect(590, 6, 630, 17), "v 1.0.0")})
                inner->addView(label(l.first, l.second));
            inner->addView(new VectorSimpleKnob(CRect(91, 3, 107, 19), &listener, 0));
            inner->addView(new VectorSimpleKnob(CRect(563, 3, 579, 19), &listener, 1));
            // Two menus, both tag 2, each with the entries "2x" and "4x".
            for (const auto& m : {CRect(356, 3, 388, 19), CRect(448, 3, 508, 19)})
            {
                auto* menu = new OptionMenu(m, &listener, 2, nullptr, nullptr, COptionMenu::kCheckStyle);
                menu->addEntry("2x");
                menu->addEntry("4x");
                menu->setBackColour(colours::black);
                inner->addView(menu);
            }
        }
    }
    // The caller closes the frame.
    return frame;
}

void BM_FullRepaint(benchmark::State& state)
{
    registerArtwork();
    CFrame* frame = buildEditor();
    // An untimed first render, so the timed ones do not include the work done on the first draw.
    frame->renderAll();
    for (auto _ : state)
    {
        frame->renderAll();
        // Reading a pixel keeps the render from being optimised away.
        benchmark::DoNotOptimize(frame->getPixel(300, 200));
    }
    frame->close();
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_IdleNothingChanged(benchmark::State& state)
{
    registerArtwork();
    CFrame* frame = buildEditor();
    frame->renderAll();
    // Puts the pointer over the panel before idling starts.
    frame->platformMouseMoved(CPoint(300, 200), 0);
    for (auto _ : state)
        frame->idle();
    frame->close();
}
BENCHMARK(BM_IdleNothingChanged)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_KnobTurnRepaint(benchmark::State& state)
{
    registerArtwork();
    CFrame* frame = buildEditor();
    frame->renderAll();
    // These index lookups follow `buildEditor`'s `addView` order. Content is the frame's first
    // view, the panel is content's first, and the first knob is the panel's first. Reordering
    // there breaks these casts.
    auto* content = static_cast<CViewContainer*>(frame->getView(0));
    auto* panel = static_cast<CViewContainer*>(content->getView(0));
    auto* knob = static_cast<CControl*>(panel->getView(0));
    float v = 0.0f;
    for (auto _ : state)
    {
        // Steps of 0.01 that wrap to 0 past 0.99, so every tick has a changed knob for `idle` to
        // redraw.
        v = v > 0.99f ? 0.0f : v + 0.01f;
        knob->setValueNormalized(v);
        frame->idle();
    }
    frame->close();
}
BENCHMARK(BM_KnobTurnRepaint)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

size_t heapInUse()
{
    // The bytes in heap chunks that the allocator has handed out.
    return mallinfo2().uordblks;
}

// Heap taken by one more open editor once the bitmaps are decoded and the
// font caches are warm: what every further instance costs.
void BM_EditorMemory(benchmark::State& state)
{
    registerArtwork();
    // This editor stays open so that decoded bitmaps and warm font caches are already counted
    // before any measurement.
    CFrame* warm = buildEditor();
    warm->renderAll();
    const size_t shared = heapInUse();
    double perEditor = 0.0;
    for (auto _ : state)
    {
        const size_t before = heapInUse();
        CFrame* frame = buildEditor();
        frame->renderAll();
        // Taken while the new frame is still open. Only the last iteration's figure is kept.
        perEditor = static_cast<double>(heapInUse() - before);
        // Closing is left out of the timing.
        state.PauseTiming();
        frame->close();
        state.ResumeTiming();
    }
    warm->close();
    state.counters["bytes_per_editor"] = perEditor;
    state.counters["MB_per_editor"] = perEditor / (1024.0 * 1024.0);
    state.counters["heap_with_one_editor_MB"] = static_cast<double>(shared) / (1024.0 * 1024.0);
}
// Twenty iterations, since the counters come from heap figures rather than from time.
BENCHMARK(BM_EditorMemory)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace tarvex

BENCHMARK_MAIN();
