#include "product/editor/TarvexEditor.h"

#include "gui/FilmstripKnob.h"
#include "gui/GUIEditorMaster.h"
#include "gui/OnOffSwitch.h"
#include "gui/ViewContainer.h"
#include "gui/kit/Bitmap.h"

// The product's pictures, compiled into this library (product/editor/Dependencies.cmake).
bool tarvexResources_TarvexArtwork();

namespace tarvex {

namespace {

constexpr const char* panelPicture = "TarvexFrontPanel.png";
constexpr const char* knobPicture = "PlasticKnobWhite.png";
constexpr const char* togglePicture = "MetalSwitch.png";
constexpr const char* footswitchPicture = "Footswitch.png";

constexpr int32_t powerTag = 0;
constexpr int32_t shapeTag = 2;

struct KnobPlace
{
    int32_t tag;
    double x;
    double y;
};

// Panel coordinates of the knob centres, in building order: the four tone
// knobs in a row, then Gain left and Volume right below them.
constexpr KnobPlace knobs[] = {{3, 65, 58}, {4, 141, 58}, {5, 217, 58}, {6, 293, 58}, {1, 65, 136}, {7, 293, 136}};

constexpr double shapeX = 179.0;
constexpr double shapeY = 90.0;
constexpr double footswitchLeft = 153.0;
constexpr double footswitchTop = 142.0;
// Only the pedal itself takes the mouse, not the whole picture of one state.
const CRect footswitchMouseArea(157.0, 351.0, 200.0, 396.0);

} // namespace

TarvexEditor::TarvexEditor(GUIEditorMaster* master, ParameterBinder* binder, int32_t id)
    : AudioProcessorEditor(master, 12, binder, id)
{
    setSize(panelWidth, panelHeight);
    tarvexResources_TarvexArtwork();
}

TarvexEditor::~TarvexEditor() = default;

void TarvexEditor::addPicturesToPreload(std::vector<std::string>& names) const
{
    // Not the knobs' filmstrip: each knob shows one frame of 99.
    names.insert(names.end(), {panelPicture, togglePicture, footswitchPicture});
}

void TarvexEditor::createContent()
{
    Bitmap* panel = Bitmap::getShared(panelPicture);
    Bitmap* knob = Bitmap::getShared(knobPicture);
    Bitmap* toggle = Bitmap::getShared(togglePicture);
    Bitmap* footswitch = Bitmap::getShared(footswitchPicture);

    auto* panelContainer = new ViewContainer(0.0, 0.0, width, height, master);
    panelContainer->setBackground(panel);
    container->addView(panelContainer);

    if (knob != nullptr)
    {
        // One frame of the filmstrip: as wide as the bitmap, a ninety-ninth of its height.
        const double w = knob->getWidth();
        const double h = knob->getHeight() / 99.0;
        for (const KnobPlace& place : knobs)
        {
            const CRect r(place.x - w / 2.0, place.y - h / 2.0, place.x - w / 2.0 + w, place.y - h / 2.0 + h);
            auto* control = new FilmstripKnob(r, this, place.tag, knob);
            control->setMouseableArea(CRect(r.left + 25.0, r.top + 25.0, r.left + 75.0, r.top + 75.0));
            setControl(place.tag, control);
            panelContainer->addView(control);
        }
    }
    if (toggle != nullptr)
    {
        const double w = toggle->getWidth();
        const double h = toggle->getHeight() / 2.0;
        const CRect r(shapeX - w / 2.0, shapeY - h / 2.0, shapeX - w / 2.0 + w, shapeY - h / 2.0 + h);
        auto* control = new OnOffSwitch(r, this, shapeTag, toggle, 0);
        setControl(shapeTag, control);
        panelContainer->addView(control);
    }
    if (footswitch != nullptr)
    {
        const CRect r(footswitchLeft, footswitchTop, footswitchLeft + footswitch->getWidth(),
                      footswitchTop + footswitch->getHeight() / 2.0);
        auto* control = new OnOffSwitch(r, this, powerTag, footswitch, 0);
        control->setMouseableArea(footswitchMouseArea);
        setControl(powerTag, control);
        panelContainer->addView(control);
    }

    syncControls();

    for (Bitmap* b : {panel, knob, toggle, footswitch})
        if (b != nullptr)
            b->forget();
}

} // namespace tarvex
