#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace tarvex::test {

// The user's choice of editor scale as the editor stores it: `percent` (the
// file's text, a number or not) in `configHome`/tarvex/editor-scale, the
// folders made where missing.
inline void writeEditorScaleChoice(const std::string& configHome, const std::string& percent)
{
    mkdir(configHome.c_str(), 0700);
    mkdir((configHome + "/tarvex").c_str(), 0700);
    std::ofstream(configHome + "/tarvex/editor-scale") << percent << "\n";
}

} // namespace tarvex::test
