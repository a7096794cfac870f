#pragma once

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace tarvex::test {

// How long the races and the live runs go on. Their full length is the
// default; ./test.sh asks for the quick one (TARVEX_TEST_LENGTH=quick), which
// still crosses every path, just fewer times. TARVEX_STRESS_SECONDS sets a
// race's length outright.
inline bool quickTestLength()
{
    const char* length = std::getenv("TARVEX_TEST_LENGTH");
    return length != nullptr && std::strcmp(length, "quick") == 0;
}

inline std::chrono::milliseconds raceDuration(std::chrono::milliseconds full)
{
    if (const char* text = std::getenv("TARVEX_STRESS_SECONDS"))
    {
        const double seconds = std::atof(text);
        if (seconds > 0.0)
            return std::chrono::milliseconds(static_cast<long>(seconds * 1000.0));
    }
    return quickTestLength() ? std::min(full, std::chrono::milliseconds(1000)) : full;
}

} // namespace tarvex::test
