#pragma once

#include "core/Result.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tarvex {

// A sound file played in a loop in place of the guitar input: read whole
// (any format libsndfile reads), mixed down to one channel, and converted to
// the server's rate with libsamplerate. The conversion treats the file as
// one turn of a loop, so the seam has no gap or click of its own.
class SoundFileLooper
{
public:
    // Longer files would hold hundreds of megabytes at high rates.
    static constexpr double maximumSeconds = 600.0;

    // Main thread; reads the file. Failures carry a one-line message.
    Result load(const std::string& path);

    // Under the processing gate of the core it feeds; allocates. Converts
    // the file to `rate` and starts the loop again from its beginning.
    Result prepare(int rate);

    // Audio thread, inside the same gate; no allocation. Silence until prepared.
    void read(float* out, int frames);

    int getFileRate() const { return fileRate; }
    // Frames of one turn of the loop at the prepared rate.
    size_t getLoopLength() const { return loop.size(); }

private:
    std::vector<float> source;
    int fileRate = 0;
    std::vector<float> loop;
    size_t position = 0;
};

} // namespace tarvex
