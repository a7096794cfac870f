#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

namespace tarvex {

// An audio file read through libsndfile, any format and sample format it knows.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();

    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const SF_INFO& info() const { return format; }
    // Interleaved frames, normalised to ±1; returns the frames read (0 at the end).
    long read(double* interleaved, long frames);

private:
    SNDFILE* file = nullptr;
    SF_INFO format{};
};

// A file written under a temporary name in the destination's folder and renamed over
// the destination by commit(), so that a failure or an interruption leaves no partial
// file behind: the destructor and SIGINT/SIGTERM remove what was not committed.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& destination);
    ~TemporaryFile();

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // The open descriptor; the caller takes it over (and closes it) when it says so.
    int descriptor() const { return fd; }
    void releaseDescriptor() { fd = -1; }
    void write(const std::vector<char>& bytes);
    void commit();

private:
    std::string destination;
    std::string temporary;
    int fd = -1;
    int slot = -1;
    bool committed = false;
};

// An audio file with the given format written through a TemporaryFile.
class OutputFile {
public:
    OutputFile(const std::string& path, const SF_INFO& format);
    ~OutputFile();

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const double* interleaved, long frames);
    // Closes the file and moves it to its destination.
    void commit();

private:
    TemporaryFile temporary;
    SNDFILE* file = nullptr;
};

std::vector<char> readWholeFile(const std::string& path);

} // namespace tarvex
