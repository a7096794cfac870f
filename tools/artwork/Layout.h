// Where things sit, in pixels. The control positions are the panel's (the editor
// places the bitmaps there); the artwork has to agree with them exactly.
#pragma once

namespace tarvex::artwork {

// The wrapper's content area and the panel inside it.
constexpr int kBackgroundWidth = 634;
constexpr int kBackgroundHeight = 440;
constexpr int kPanelX = 139; // (636 - 358) / 2, relative to the content area
constexpr int kPanelWidth = 358;
constexpr int kPanelHeight = 451; // the lowest 11 rows are hidden by the content area

// Value pop-ups of the bar's INPUT and OUTPUT knobs, drawn over the background.
struct Box {
    double left, top, right, bottom;
};
constexpr Box kInputPopup { 74, 420, 122, 436 };
constexpr Box kOutputPopup { 545, 420, 593, 436 };

// Knob filmstrip.
constexpr int kKnobFrameSize = 100;
constexpr int kKnobFrames = 99;
constexpr double kKnobSweepDegrees = 300.0; // 7 o'clock to 5 o'clock through 12

struct Point {
    double x, y;
};

// Panel coordinates of the knob centres, in the editor's building order (tags 3, 4, 5, 6, 1, 7).
struct KnobPlace {
    Point centre;
    const char* caption;
    bool captionAbove;
};
constexpr KnobPlace kKnobs[] = {
    { { 65, 58 }, "BASS", true },
    { { 141, 58 }, "LO MIDS", true },
    { { 217, 58 }, "HI MIDS", true },
    { { 293, 58 }, "TREBLE", true },
    { { 65, 136 }, "GAIN", false },
    { { 293, 136 }, "VOLUME", false },
};

// Shape toggle: one state is kSwitchWidth x kSwitchHeight, centred on kSwitchCentre.
constexpr Point kSwitchCentre { 179, 90 };
constexpr int kSwitchWidth = 34;
constexpr int kSwitchHeight = 68;

// Power footswitch: one state starts at kFootswitchOrigin; only the lower part is opaque.
constexpr Point kFootswitchOrigin { 153, 142 };
constexpr int kFootswitchWidth = 64; // wider to the right, where the shadow falls
constexpr int kFootswitchHeight = 270; // reaches y = 412, below the mouse area (157, 351)-(200, 396)
constexpr Point kFootswitchCentre { 179, 373.5 }; // panel coordinates
constexpr Point kLedCentre { 179, 322 };

// Enclosure face inside the panel bitmap.
constexpr Box kEnclosure { 5, 2, 353, 434 };
constexpr double kEnclosureRadius = 14;

} // namespace tarvex::artwork
