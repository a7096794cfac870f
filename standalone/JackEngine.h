#pragma once

#include "core/Result.h"
#include "core/Uncopyable.h"
#include "standalone/LoadMeter.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvex {

class AudioApplicationCore;
class RigChain;
class SoundFileLooper;
class WakeUpPipe;

// The JACK client: one input port and two output ports around the core's
// channel-array entry, the same block path a plug-in host drives, with the
// rig around it: the gate hears the DI before the core runs (the core may
// write over its input) and works on the core's outputs with the cabinet after it.
//
// The process callback allocates nothing, takes no lock and does no I/O: it
// reads the input (or the looped file), runs the rig and the core and times
// them together. Changes of the server's block size or sample rate reach the
// core, the rig and the looped file under the core's processing gate with
// the core suspended; the callback reads the file and runs the rig and the
// core inside that same gate, and JACK runs no cycle of ours during such
// changes anyway. The cabinet's worker threads run one step below JACK's
// real-time priority when the client runs real-time.
//
// A server that goes away is no end: the engine keeps the names of the ports
// its own were connected to, and reconnect() opens a client again with the
// same ports, the new server's format and those connections. libjack says
// when jackd shuts down or drops us; PipeWire's JACK says nothing when its
// daemon dies, so checkServer() notices a callback that stopped running
// while the server's socket no longer answers.
//
// Threads: open, activate, connect, reconnect, the connections' record,
// checkServer and close on the main thread; the callbacks on JACK's threads.
class JackEngine : private Uncopyable
{
public:
    static constexpr const char* inputPortName = "in";
    static constexpr const char* leftPortName = "out_left";
    static constexpr const char* rightPortName = "out_right";
    // How long the callback may stay away from an active client before the
    // server is checked.
    static constexpr std::chrono::milliseconds stallLimit{ 2000 };

    explicit JackEngine(WakeUpPipe& wakeUp);
    ~JackEngine();

    // Opens the client without ever starting a server, with libjack's own
    // messages silenced; a failure carries the one line for the user.
    Result open(const char* clientName);
    // Registers the ports and callbacks and gives the core (and the looper
    // and the rig) the server's rate and block size. `looper` may be null:
    // the input port feeds the preamp; `rig` may be null: no rig. All
    // outlive the engine.
    Result prepare(AudioApplicationCore& core, SoundFileLooper* looper, RigChain* rig = nullptr);
    Result activate();

    // Connects the input to `inputPort` (empty: the first physical capture
    // port, none with `skipInput`) and the outputs to `outputPorts` (empty:
    // the first two physical playback ports). Returns one line per
    // connection that could not be made; the engine runs regardless.
    std::vector<std::string> connect(const std::string& inputPort, const std::vector<std::string>& outputPorts,
                                     bool skipInput);

    // Stops processing and leaves the server; after a shutdown only the
    // client's memory is released. Idempotent.
    void close();

    // After the server went away (and close()): opens the client again under
    // the same name, never starting a server, with the same ports, the
    // server's rate and block size, and active. Fails quietly while no server
    // answers. The connections are restored by restoreConnections().
    Result reconnect();
    bool isOpen() const { return client != nullptr; }

    // The ports ours are connected to, read again after a change
    // (WakeUpPipe::connectionsChanged); those still to be restored stay in
    // it. Kept while the server is gone.
    void recordConnections();
    bool hasRecordedConnections() const { return !recorded.empty(); }
    // Makes the recorded connections that are missing, where the other port
    // exists; the rest wait for the next call.
    void restoreConnections();
    bool isRestoring() const { return !pending.empty(); }

    // Once a second or so: an active client whose callback has not run for
    // stallLimit, and whose server's socket accepts no connection, has lost
    // its server: marked as after a shutdown. True when it did so.
    bool checkServer();

    // Main thread, after WakeUpPipe::serverGone or checkServer().
    bool hasServerGone() const { return serverGone.load(); }
    const char* getShutdownReason() const { return shutdownReason; }

    const char* getClientName() const;
    uint32_t getSampleRate() const { return sampleRate; }
    uint32_t getBlockSize() const { return blockSize; }
    uint32_t getXruns() const { return xruns.load(std::memory_order_relaxed); }
    // The server's own load figure for the whole graph, in percent.
    float getServerLoad() const;
    // Our callback's share of each period since the previous call.
    LoadMeter::Report takeLoad() { return meter.take(); }

private:
    static int processCallback(jack_nframes_t frames, void* engine);
    static int bufferSizeCallback(jack_nframes_t frames, void* engine);
    static int sampleRateCallback(jack_nframes_t rate, void* engine);
    static int xrunCallback(void* engine);
    static void shutdownCallback(jack_status_t code, const char* reason, void* engine);
    // Any thread. False when another thread found the server gone first.
    bool markServerGone(const char* reason);
    static void connectCallback(jack_port_id_t a, jack_port_id_t b, int connected, void* engine);

    void process(jack_nframes_t frames);
    void changeBlockSize(jack_nframes_t frames);
    void changeSampleRate(jack_nframes_t rate);
    // Under the core's processing gate: the core suspended, changed and resumed.
    Result applyFormat(uint32_t rate, uint32_t frames);
    void silence(jack_nframes_t frames);

    WakeUpPipe& wakeUp;
    AudioApplicationCore* core = nullptr;
    SoundFileLooper* looper = nullptr;
    RigChain* rig = nullptr;

    jack_port_t* port(size_t index) const { return index == 0 ? input : outputs[index - 1]; }

    std::string clientName;
    jack_client_t* client = nullptr;
    jack_port_t* input = nullptr;
    jack_port_t* outputs[2] = {};
    bool active = false;

    // Our port (0 the input, 1 and 2 the outputs) and the full name of the other end.
    using Connection = std::pair<size_t, std::string>;
    std::vector<Connection> recorded;
    std::vector<Connection> pending;

    // Counted by every cycle; the watchdog's view of it.
    std::atomic<uint32_t> cycles{ 0 };
    uint32_t lastCycles = 0;
    std::chrono::steady_clock::time_point lastProgress;

    // Changed only under the core's processing gate.
    uint32_t sampleRate = 0;
    uint32_t blockSize = 0;
    std::vector<float> playBuffer;

    LoadMeter meter;
    std::atomic<uint32_t> xruns{ 0 };
    std::atomic<bool> serverGone{ false };
    // Who writes shutdownReason: the first to find the server gone.
    std::atomic<bool> reasonClaimed{ false };
    char shutdownReason[256] = {};
};

} // namespace tarvex
