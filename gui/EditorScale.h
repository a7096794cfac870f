#pragma once

#include <string>

namespace tarvex {

// The editor's scale (device pixels per view pixel) and where it comes from,
// the first that gives a sound value: the user's own choice (a small file in
// $XDG_CONFIG_HOME/tarvex/, shared by every instance and the standalone), the
// host's scale (a plug-in format that has one passes it in), the desktop's
// (GDK_SCALE, QT_SCALE_FACTOR, the X server's Xft.dpi resource with 96 dpi
// as 100 %), else 1. A value that cannot be read or makes no sense (zero,
// negative, not finite, far beyond any screen) is skipped; a plausible one
// outside 1 to 3 is brought into that range, so no source can make the window
// vanish or fill a wall.
class EditorScale
{
public:
    static constexpr double minimum = 1.0;
    static constexpr double maximum = 3.0;
    // The steps offered to the user, in per cent.
    static constexpr int steps[] = {100, 125, 150, 175, 200, 250, 300};
    static constexpr int numSteps = sizeof(steps) / sizeof(steps[0]);

    // What each source says, as read; 0 where it says nothing.
    struct Sources
    {
        double user = 0.0;    // the user's choice (a factor)
        double host = 0.0;    // the host's scale factor
        double gdk = 0.0;     // GDK_SCALE
        double qt = 0.0;      // QT_SCALE_FACTOR
        double dpi = 0.0;     // Xft.dpi
    };

    // The scale the sources give.
    static double resolve(const Sources& sources);
    // A factor from a source: clamped to 1 to 3 when plausible (0.5 to 8), else 0.
    static double sanitise(double factor);
    // A whole text as one number in the "C" locale (blanks around it allowed), else 0.
    static double parseNumber(const std::string& text);

    // The sources of this process: the user's file, `hostScale`, the
    // environment and the X server (asked once per process, and only when
    // none of the others gives a scale: asking opens a connection).
    static Sources readSources(double hostScale);
    // The scale when a source before the X server decides it, else 0:
    // nothing connects to the server, so any thread may ask.
    static double resolveWithoutServer(double hostScale);
    // The user's choice file: $XDG_CONFIG_HOME/tarvex/editor-scale (an
    // absolute XDG_CONFIG_HOME only), else ~/.config/tarvex/editor-scale;
    // empty without a home.
    static std::string userChoicePath();
    // The user's choice as a factor, 0 when none is stored or it is unusable.
    // The file holds the per cent as text ("200").
    static double readUserChoice();
    // Stores a choice of `percent` (one of the steps), or forgets it for 0.
    // Written to a temporary file and renamed over, so a reader never sees
    // half a file. False when it could not be written.
    static bool writeUserChoice(int percent);
};

} // namespace tarvex
