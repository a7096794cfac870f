#pragma once

#include "tests/support/EditorScaleChoice.h"

#include <cstdlib>
#include <string>

namespace tarvex::bench {

// Before the editor reads it: the scale in BENCH_SCALE (per cent, 200 when unset) as the
// user's choice, in a configuration folder of the benchmark's own, and no desktop scale.
// Without `asUserChoice` the folder stays empty, for a host that gives the scale.
inline int chooseScale(bool asUserChoice = true)
{
    const char* asked = std::getenv("BENCH_SCALE");
    const int percent = asked != nullptr ? std::atoi(asked) : 200;
    static char folder[] = "/tmp/tarvex-bench-config-XXXXXX";
    if (mkdtemp(folder) != nullptr)
    {
        setenv("XDG_CONFIG_HOME", folder, 1);
        if (asUserChoice)
            test::writeEditorScaleChoice(folder, std::to_string(percent));
    }
    unsetenv("GDK_SCALE");
    unsetenv("QT_SCALE_FACTOR");
    return percent;
}

} // namespace tarvex::bench
