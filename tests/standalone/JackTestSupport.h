#pragma once

// Processes and JACK clients for the tests that run tarvex live: a child
// process with its own environment, a JACK server of the test's own on the
// dummy backend, and the test's clients that feed a sine and record.

#include <jack/jack.h>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace tarvex {
namespace testing {

using Clock = std::chrono::steady_clock;

// A program started with extra environment variables, its output in files.
// Dies with the test process; killed if still running when destroyed.
class ChildProcess
{
public:
    ChildProcess(const std::vector<std::string>& arguments,
                 const std::vector<std::pair<std::string, std::string>>& environment, const std::string& outPath,
                 const std::string& errPath);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void signal(int number) const;
    // True once it has ended, within `limit`.
    bool waitForExit(std::chrono::milliseconds limit);
    bool hasExited() const { return exited; }
    // The exit status, or -1 after a signal.
    int exitCode() const { return code; }

private:
    pid_t pid = -1;
    bool exited = false;
    int code = -1;
};

// jackd -n NAME -d dummy -r RATE -p PERIOD, never the user's server nor
// another test's. Servers of one user share more than their names suggest: a
// metadata database that one server's exit removes under another's clients,
// and a registry of eight entries, where a killed server's entry stays taken
// until a server of the same name starts. So the tests' servers run one at a
// time across processes, under a lock file, and take their names from a small
// set, so that the next test takes over the entry of one that was killed.
class JackServer
{
public:
    JackServer(const std::string& logPath, int rate, int period);
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    const std::string& getName() const { return name; }
    // True once a client can connect, within `limit`. A server that ends
    // before (its name taken by a server that is not ours) is started again
    // under the next name.
    bool waitUntilReady(std::chrono::milliseconds limit);
    // SIGTERM, then SIGKILL if it does not end within a few seconds.
    void stop();
    // SIGKILL at once, as a crash or a killed test would end it: its registry entry stays taken.
    void crash();
    // After stop() or crash(): jackd again under the same name, as a user
    // starts the server again, at another rate and period where given; then
    // waitUntilReady().
    bool restart(int newRate = 0, int newPeriod = 0);
    // SIGSTOP or SIGCONT: a server that hangs without dying.
    void signal(int number) const;

    static constexpr int numNames = 4;

private:
    // Starts jackd under the next name that no running server answers to;
    // false when there is none left, or the lock was not ours.
    bool start();
    void launch();
    void end(int signal);

    std::string logPath;
    int rate;
    int period;
    int lockFile = -1;
    int nextName = 0;
    std::string name;
    ChildProcess* process = nullptr;
};

// One client of the test's own on a named server.
jack_client_t* openClient(const std::string& server, const char* name);

// Plays a sine on its one output port.
class SineSource
{
public:
    SineSource(const std::string& server, double frequency, double amplitude);
    ~SineSource();
    jack_client_t* getClient() const { return client; }
    std::string portName() const { return jack_port_name(port); }

private:
    static int process(jack_nframes_t frames, void* self);

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    double phaseStep = 0.0;
    double amplitude = 0.0;
    double phase = 0.0;
};

// Records its two input ports once armed, skipping a number of frames first,
// and counts the server's xruns.
class StereoRecorder
{
public:
    StereoRecorder(const std::string& server, size_t capacity);
    ~StereoRecorder();
    jack_client_t* getClient() const { return client; }
    std::string portName(int channel) const { return jack_port_name(ports[channel]); }

    // Starts a recording of the full capacity after `skip` frames.
    void arm(size_t skip);
    // True once the recording is complete, within `limit`.
    bool waitUntilFull(std::chrono::milliseconds limit) const;
    const std::vector<float>& channel(int c) const { return recorded[c]; }

    uint32_t getXruns() const { return xruns.load(); }
    uint32_t getBufferSize() const { return bufferSize.load(); }

private:
    static int process(jack_nframes_t frames, void* self);
    static int xrun(void* self);
    static int bufferSizeChanged(jack_nframes_t frames, void* self);

    jack_client_t* client = nullptr;
    jack_port_t* ports[2] = {};
    std::vector<float> recorded[2];
    std::atomic<bool> armed{ false };
    std::atomic<size_t> toSkip{ 0 };
    std::atomic<size_t> written{ 0 };
    std::atomic<uint32_t> xruns{ 0 };
    std::atomic<uint32_t> bufferSize{ 0 };
};

// Connects two ports, retrying while the client that owns them is not yet
// active; true once connected within `limit`.
bool connectWhenReady(jack_client_t* client, const std::string& from, const std::string& to,
                      std::chrono::milliseconds limit);

} // namespace testing
} // namespace tarvex
