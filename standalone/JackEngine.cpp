#include "standalone/JackEngine.h"

#include "framework/AudioApplicationCore.h"
#include "rig/RigChain.h"
#include "standalone/SoundFileLooper.h"
#include "standalone/WakeUpPipe.h"

#include <dlfcn.h>
#include <jack/thread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace tarvex {

namespace {

// The callback's own processor time: unlike the wall clock it does not count
// the time the thread was preempted (a busy or virtual machine), so the load
// shown is what tarvex costs. One clock read: no lock, no I/O.
int64_t threadCpuNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

namespace {

// libjack prints a stack of messages when there is no server; our one line
// says what the user needs to know.
void quiet(const char*) {}

Result failure(const std::string& message)
{
    return Result::fail(String(message.c_str()));
}

std::string statusText(jack_status_t status)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(status));
    return text;
}

// Up to `count` physical ports with `flags`, in the server's order.
std::vector<std::string> physicalPorts(jack_client_t* client, unsigned long flags, size_t count)
{
    std::vector<std::string> found;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags | JackPortIsPhysical);
    if (ports == nullptr)
        return found;
    for (size_t i = 0; ports[i] != nullptr && found.size() < count; ++i)
        found.push_back(ports[i]);
    jack_free(ports);
    return found;
}

const char* environment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

// Where the server this process's libjack talks to listens: PipeWire's
// socket when libjack is PipeWire's (pw-jack puts it first), else jackd's.
std::string serverSocketPath()
{
    Dl_info library{};
    if (dladdr(reinterpret_cast<void*>(&jack_client_open), &library) != 0 && library.dli_fname != nullptr
        && std::strstr(library.dli_fname, "pipewire") != nullptr)
    {
        const char* folder = environment("PIPEWIRE_RUNTIME_DIR", environment("XDG_RUNTIME_DIR", "/run/pipewire"));
        return std::string(folder) + "/" + environment("PIPEWIRE_REMOTE", "pipewire-0");
    }
    return "/dev/shm/jack_" + std::string(environment("JACK_DEFAULT_SERVER", "default")) + "_"
        + std::to_string(getuid()) + "_0";
}

// True while something listens on the server's socket, stalled or not. A
// non-blocking connect: a listener that does not accept still queues it.
bool serverSocketAnswers()
{
    const std::string path = serverSocketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return true;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return true;
    const bool answers = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        || errno == EAGAIN || errno == EINPROGRESS;
    ::close(probe);
    return answers;
}

} // namespace

JackEngine::JackEngine(WakeUpPipe& wakeUp) : wakeUp(wakeUp) {}

JackEngine::~JackEngine()
{
    close();
}

Result JackEngine::open(const char* clientName)
{
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    this->clientName = clientName;
    jack_status_t status{};
    client = jack_client_open(clientName, JackNoStartServer, &status);
    if (client == nullptr)
    {
        if (status & (JackServerFailed | JackServerError))
            return Result::fail("no JACK server is running; start one (jackd -d alsa, or install pipewire-jack)");
        return failure("cannot open a JACK client (status " + statusText(status) + ")");
    }
    return Result::ok();
}

Result JackEngine::prepare(AudioApplicationCore& processor, SoundFileLooper* player, RigChain* chain)
{
    core = &processor;
    looper = player;
    rig = chain;
    if (rig != nullptr)
    {
        // Below the process thread, so that the longer partitions never
        // delay the cycle; normal threads where JACK itself is not real-time.
        const int priority = jack_client_real_time_priority(client);
        if (jack_is_realtime(client) && priority > 1)
            rig->getCabinet().setWorkerPriority(priority - 1, SCHED_FIFO);
        else
            rig->getCabinet().setWorkerPriority(0, SCHED_OTHER);
    }
    input = jack_port_register(client, inputPortName, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    outputs[0] = jack_port_register(client, leftPortName, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    outputs[1] = jack_port_register(client, rightPortName, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (input == nullptr || outputs[0] == nullptr || outputs[1] == nullptr)
        return Result::fail("cannot register the JACK ports");

    // The format first, so the callbacks, which JACK may call at once, find
    // nothing to change.
    const Result format = applyFormat(jack_get_sample_rate(client), jack_get_buffer_size(client));
    if (!format.isOK())
        return format;

    if (jack_set_process_callback(client, processCallback, this) != 0
        || jack_set_buffer_size_callback(client, bufferSizeCallback, this) != 0
        || jack_set_sample_rate_callback(client, sampleRateCallback, this) != 0
        || jack_set_xrun_callback(client, xrunCallback, this) != 0
        || jack_set_port_connect_callback(client, connectCallback, this) != 0)
        return Result::fail("cannot set the JACK callbacks");
    jack_on_info_shutdown(client, shutdownCallback, this);
    return Result::ok();
}

Result JackEngine::activate()
{
    if (jack_activate(client) != 0)
        return Result::fail("cannot activate the JACK client");
    active = true;
    lastCycles = cycles.load(std::memory_order_relaxed);
    lastProgress = std::chrono::steady_clock::now();
    return Result::ok();
}

Result JackEngine::reconnect()
{
    close();
    jack_status_t status{};
    client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (client == nullptr)
        return Result::fail("no JACK server");
    serverGone.store(false);
    shutdownReason[0] = '\0';
    reasonClaimed.store(false);
    Result result = prepare(*core, looper, rig);
    if (result.isOK())
        result = activate();
    if (!result.isOK())
    {
        close();
        return result;
    }
    pending = recorded;
    return Result::ok();
}

void JackEngine::recordConnections()
{
    // After a shutdown the server may have taken our connections down before
    // it said so: what was recorded before stays.
    if (client == nullptr || serverGone.load())
        return;
    std::vector<Connection> now;
    for (size_t i = 0; i < 3; ++i)
        if (const char** connected = jack_port_get_all_connections(client, port(i)))
        {
            for (size_t c = 0; connected[c] != nullptr; ++c)
                now.emplace_back(i, connected[c]);
            jack_free(connected);
        }
    for (const Connection& waiting : pending)
        if (std::find(now.begin(), now.end(), waiting) == now.end())
            now.push_back(waiting);
    recorded = now;
}

void JackEngine::restoreConnections()
{
    if (client == nullptr || serverGone.load())
        return;
    std::vector<Connection> left;
    for (const Connection& connection : pending)
    {
        const char* ours = jack_port_name(port(connection.first));
        const std::string& other = connection.second;
        if (jack_port_by_name(client, other.c_str()) == nullptr)
        {
            left.push_back(connection);
            continue;
        }
        const int result = connection.first == 0 ? jack_connect(client, other.c_str(), ours)
                                                 : jack_connect(client, ours, other.c_str());
        if (result != 0 && result != EEXIST)
            left.push_back(connection);
    }
    pending = left;
}

bool JackEngine::checkServer()
{
    if (client == nullptr || !active || serverGone.load())
        return false;
    const auto now = std::chrono::steady_clock::now();
    const uint32_t counted = cycles.load(std::memory_order_relaxed);
    if (counted != lastCycles)
    {
        lastCycles = counted;
        lastProgress = now;
        return false;
    }
    // A stalled server still listens: it may come back to us.
    if (now - lastProgress < stallLimit || serverSocketAnswers())
        return false;
    markServerGone("it stopped answering");
    return true;
}

// The shutdown callback and the watchdog may both find the server gone: the
// first to claim the reason writes it, and only then says the server is gone.
bool JackEngine::markServerGone(const char* reason)
{
    bool unclaimed = false;
    if (!reasonClaimed.compare_exchange_strong(unclaimed, true))
        return false;
    std::snprintf(shutdownReason, sizeof shutdownReason, "%s", reason);
    serverGone.store(true);
    return true;
}

std::vector<std::string> JackEngine::connect(const std::string& inputPort,
                                             const std::vector<std::string>& outputPorts, bool skipInput)
{
    std::vector<std::string> problems;
    auto link = [&](const std::string& from, const std::string& to, const std::string& named) {
        if (jack_port_by_name(client, named.c_str()) == nullptr)
        {
            problems.push_back("there is no JACK port " + named);
            return;
        }
        const int result = jack_connect(client, from.c_str(), to.c_str());
        if (result != 0 && result != EEXIST)
            problems.push_back("cannot connect " + from + " to " + to);
    };

    if (!skipInput)
    {
        std::vector<std::string> sources{ inputPort };
        if (inputPort.empty())
            sources = physicalPorts(client, JackPortIsOutput, 1);
        if (sources.empty())
            problems.push_back("no physical capture port to connect the input to");
        else
            link(sources.front(), jack_port_name(input), sources.front());
    }

    std::vector<std::string> targets = outputPorts;
    if (targets.empty())
    {
        targets = physicalPorts(client, JackPortIsInput, 2);
        if (targets.empty())
            problems.push_back("no physical playback port to connect the outputs to");
    }
    for (size_t i = 0; i < targets.size() && i < 2; ++i)
        link(jack_port_name(outputs[i]), targets[i], targets[i]);
    return problems;
}

void JackEngine::close()
{
    if (client == nullptr)
        return;
    // A dead server cannot take a deactivation, and libjack may wait for its
    // answer for ever.
    if (active && !serverGone.load())
        jack_deactivate(client);
    active = false;
    jack_client_close(client);
    client = nullptr;
    input = nullptr;
    outputs[0] = outputs[1] = nullptr;
}

const char* JackEngine::getClientName() const
{
    return client != nullptr ? jack_get_client_name(client) : "";
}

float JackEngine::getServerLoad() const
{
    return client != nullptr ? jack_cpu_load(client) : 0.0f;
}

Result JackEngine::applyFormat(uint32_t rate, uint32_t frames)
{
    const auto gate = core->holdProcessingGate();
    core->suspend();
    if (rate != sampleRate)
        core->setSampleRate(static_cast<float>(rate));
    if (frames != blockSize)
        core->setBlockSize(static_cast<int>(frames));
    Result prepared = Result::ok();
    if (looper != nullptr)
    {
        if (frames > playBuffer.size())
            playBuffer.resize(frames);
        if (rate != sampleRate)
            prepared = looper->prepare(static_cast<int>(rate));
    }
    if (rig != nullptr)
    {
        // The rig's trouble never stops the preamp: it is said, and the preamp plays on.
        const RigOutcome outcome = rig->prepare(rate, static_cast<int>(frames));
        if (!outcome.ok)
            std::fprintf(stderr, "tarvex: %s\n", outcome.message.c_str());
    }
    sampleRate = rate;
    blockSize = frames;
    core->resume();
    return prepared;
}

int JackEngine::processCallback(jack_nframes_t frames, void* engine)
{
    static_cast<JackEngine*>(engine)->process(frames);
    return 0;
}

void JackEngine::process(jack_nframes_t frames)
{
    cycles.fetch_add(1, std::memory_order_relaxed);
    // The looped file and the core's block in one pass through the gate; the
    // core enters it again inside.
    const auto gate = core->tryProcessingGate();
    if (!gate.owns_lock() || (looper != nullptr && frames > playBuffer.size()))
    {
        silence(frames);
        return;
    }
    const int64_t started = threadCpuNanoseconds();
    float* in;
    if (looper != nullptr)
    {
        looper->read(playBuffer.data(), static_cast<int>(frames));
        in = playBuffer.data();
    }
    else
        in = static_cast<float*>(jack_port_get_buffer(input, frames));
    // One guitar into both channels: "Stereo" runs two preamps on it.
    float* ins[2] = { in, in };
    float* outs[2] = { static_cast<float*>(jack_port_get_buffer(outputs[0], frames)),
                       static_cast<float*>(jack_port_get_buffer(outputs[1], frames)) };
    if (rig != nullptr)
        rig->detect(in, static_cast<int>(frames));
    core->process(ins, outs, 2, 2, static_cast<int>(frames));
    if (rig != nullptr)
        rig->apply(outs, static_cast<int>(frames));
    const int64_t finished = threadCpuNanoseconds();
    const int64_t period = static_cast<int64_t>(frames) * 1000000000 / sampleRate;
    meter.add(finished - started, period);
}

void JackEngine::silence(jack_nframes_t frames)
{
    for (jack_port_t* port : outputs)
        std::memset(jack_port_get_buffer(port, frames), 0, frames * sizeof(float));
}

int JackEngine::bufferSizeCallback(jack_nframes_t frames, void* engine)
{
    static_cast<JackEngine*>(engine)->changeBlockSize(frames);
    return 0;
}

int JackEngine::sampleRateCallback(jack_nframes_t rate, void* engine)
{
    static_cast<JackEngine*>(engine)->changeSampleRate(rate);
    return 0;
}

// JACK's notification thread, never during a cycle of ours.
void JackEngine::changeBlockSize(jack_nframes_t frames)
{
    if (frames != blockSize && frames > 0)
        applyFormat(sampleRate, frames);
}

// JACK's notification thread, never during a cycle of ours.
void JackEngine::changeSampleRate(jack_nframes_t rate)
{
    if (rate == sampleRate || rate == 0)
        return;
    const Result prepared = applyFormat(rate, blockSize);
    if (!prepared.isOK())
        std::fprintf(stderr, "tarvex: %s; playing silence\n", prepared.getMessage().toRawUTF8());
}

int JackEngine::xrunCallback(void* engine)
{
    static_cast<JackEngine*>(engine)->xruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// A JACK thread; no JACK call is allowed here.
void JackEngine::shutdownCallback(jack_status_t, const char* reason, void* engine)
{
    JackEngine& self = *static_cast<JackEngine*>(engine);
    if (self.markServerGone(reason != nullptr ? reason : ""))
        self.wakeUp.post(WakeUpPipe::serverGone);
}

// JACK's notification thread: the main thread reads the connections.
void JackEngine::connectCallback(jack_port_id_t a, jack_port_id_t b, int, void* engine)
{
    JackEngine& self = *static_cast<JackEngine*>(engine);
    if (jack_port_is_mine(self.client, jack_port_by_id(self.client, a))
        || jack_port_is_mine(self.client, jack_port_by_id(self.client, b)))
        self.wakeUp.post(WakeUpPipe::connectionsChanged);
}

} // namespace tarvex
