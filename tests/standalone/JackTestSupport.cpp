/*
 * Gives the JACK tests a private server and simple clients. ChildProcess forks and execs a program
 * with stdin from /dev/null and stdout and stderr sent to files; the child is killed and reaped
 * when the object goes away. JackServer takes a per-user file lock, so servers from tests running
 * at the same time do not overlap, then launches jackd with the dummy driver under the first free
 * "tarvex-test-N" name. It counts the server as ready once a probe client can open on that name.
 * SineSource and StereoRecorder are JACK clients whose callbacks write a sine and record two
 * inputs, sharing progress with the test thread through atomics.
 */
#include "JackTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

// The parent's environment, copied into the child's below.
extern char** environ;

namespace tarvex {
namespace testing {

namespace {

constexpr double pi = 3.14159265358979323846;

// Silences JACK's error and info output, since probes are expected to fail while a server is
// absent or starting.
void quiet(const char*) {}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& environment,
                           const std::string& outPath, const std::string& errPath)
{
    // Everything the child needs is built before fork(): the test process
    // has threads, so the child may only call async-signal-safe functions.
    std::vector<std::string> variables;
    // Each inherited variable is kept unless `environment` sets the same name; matching on name
    // plus "=" means setting "PATH" drops "PATH=..." but not "PATHX=...".
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable = *entry;
        bool replaced = false;
        for (const auto& setting : environment)
            replaced = replaced || variable.rfind(setting.first + "=", 0) == 0;
        if (!replaced)
            variables.push_back(variable);
    }
    for (const auto& setting : environment)
        variables.push_back(setting.first + "=" + setting.second);
    // These pointers point into `variables` and `argumentCopies`, which stay alive in the child
    // until execvpe.
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(&variable[0]);
    envp.push_back(nullptr);
    std::vector<std::string> argumentCopies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : argumentCopies)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    // Taken before fork so the child can tell whether its parent died before the death signal was
    // set up.
    const pid_t parent = getpid();

    pid = fork();
    if (pid == 0)
    {
        // The child gets SIGKILL if the test process dies. If the parent died between fork and
        // prctl, that signal would never come, hence the getppid check.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        // Exit code 127 marks a child that could not open its files or could not exec, and
        // waitForExit reports it as 127.
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The test runner may have blocked or ignored signals; the child starts clean.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    // Kills and reaps a child that has not been reaped yet, so no zombie is left.
    if (pid > 0 && !exited)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

void ChildProcess::signal(int number) const
{
    if (pid > 0 && !exited)
        kill(pid, number);
}

// Polls with WNOHANG every 10 ms. A zero limit makes exactly one non-blocking check. `code` is -1
// when the child ended by a signal. Once the child is reaped, later calls return true at once.
bool ChildProcess::waitForExit(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!exited)
    {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
        {
            exited = true;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exited;
}

JackServer::JackServer(const std::string& logPath, int rate, int period)
    : logPath(logPath), rate(rate), period(period)
{
    // Another test's server (in this run or another) may take a while: the
    // longest keeps its server for about ten seconds.
    const std::string lockPath = "/tmp/tarvex-test-jackd-" + std::to_string(getuid()) + ".lock";
    // O_CLOEXEC keeps the lock descriptor out of jackd, so only this object holds the lock, until
    // its destructor closes it. Tries every 50 ms for up to 90 s; after that lockFile is -1 and
    // start() launches nothing.
    lockFile = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    while (lockFile >= 0 && flock(lockFile, LOCK_EX | LOCK_NB) != 0)
    {
        if (Clock::now() >= deadline)
        {
            close(lockFile);
            lockFile = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    start();
}

JackServer::~JackServer()
{
    stop();
    if (lockFile >= 0)
        close(lockFile);
}

bool JackServer::start()
{
    // Tries names from nextName up to numNames, skipping any that already answer a probe; nextName
    // is never reset, so a name is not tried twice. Returns true once jackd is launched, which is
    // not the same as ready.
    while (lockFile >= 0 && process == nullptr && nextName < numNames)
    {
        name = "tarvex-test-" + std::to_string(nextName++);
        // A server left running under this name would answer our probes.
        if (jack_client_t* stray = openClient(name, "probe"))
        {
            jack_client_close(stray);
            continue;
        }
        launch();
    }
    return process != nullptr;
}

void JackServer::launch()
{
    // stdout goes to logPath and stderr to logPath + ".err".
    process = new ChildProcess({ "jackd", "-n", name, "-d", "dummy", "-r", std::to_string(rate), "-p",
                                 std::to_string(period) },
                               {}, logPath, logPath + ".err");
}

// Allowed only after a stop, and keeps the same server name. A non-positive argument keeps the old
// value: restart(0, 128) keeps the rate and sets the period to 128.
bool JackServer::restart(int newRate, int newPeriod)
{
    if (lockFile < 0 || process != nullptr || name.empty())
        return false;
    rate = newRate > 0 ? newRate : rate;
    period = newPeriod > 0 ? newPeriod : period;
    launch();
    return true;
}

void JackServer::signal(int number) const
{
    if (process != nullptr)
        process->signal(number);
}

bool JackServer::waitUntilReady(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        // A jackd that exited is reaped by the zero-limit check and dropped by stop(); the loop
        // then calls start(), which moves on to the next unused name.
        if (process == nullptr && !start())
            return false;
        if (process->waitForExit(std::chrono::milliseconds(0)))
        {
            stop();
            continue;
        }
        if (jack_client_t* probe = openClient(name, "probe"))
        {
            jack_client_close(probe);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void JackServer::stop()
{
    // Patience first: only a server that exits by itself frees its registry entry.
    end(SIGTERM);
}

void JackServer::crash()
{
    end(SIGKILL);
}

// Waits up to 10 s for the signal to work, then sends SIGKILL; deleting the ChildProcess reaps it.
void JackServer::end(int signal)
{
    if (process == nullptr)
        return;
    process->signal(signal);
    if (!process->waitForExit(std::chrono::seconds(10)))
        process->signal(SIGKILL);
    delete process;
    process = nullptr;
}

jack_client_t* openClient(const std::string& server, const char* name)
{
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status{};
    // JackNoStartServer keeps a probe from spawning a server of its own; with JackServerName the
    // open targets only the named server and returns null if it does not answer.
    return jack_client_open(name, static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                            server.c_str());
}

SineSource::SineSource(const std::string& server, double frequency, double amplitude) : amplitude(amplitude)
{
    client = openClient(server, "sine");
    if (client == nullptr)
        return;
    // Radians per sample at the server's rate: 440 Hz at 48000 Hz gives about 0.0576.
    phaseStep = 2.0 * pi * frequency / jack_get_sample_rate(client);
    port = jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, process, this);
    jack_activate(client);
}

SineSource::~SineSource()
{
    if (client != nullptr)
        jack_client_close(client);
}

// Runs on JACK's process thread. Wrapping the phase by 2π keeps the sin argument small.
int SineSource::process(jack_nframes_t frames, void* self)
{
    SineSource& source = *static_cast<SineSource*>(self);
    float* out = static_cast<float*>(jack_port_get_buffer(source.port, frames));
    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        out[i] = static_cast<float>(source.amplitude * std::sin(source.phase));
        source.phase += source.phaseStep;
        if (source.phase > 2.0 * pi)
            source.phase -= 2.0 * pi;
    }
    return 0;
}

StereoRecorder::StereoRecorder(const std::string& server, size_t capacity)
{
    // Both buffers get their full size before the client is activated, so the callback only copies
    // into memory that already exists.
    recorded[0].assign(capacity, 0.0f);
    recorded[1].assign(capacity, 0.0f);
    client = openClient(server, "recorder");
    if (client == nullptr)
        return;
    ports[0] = jack_port_register(client, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    ports[1] = jack_port_register(client, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    bufferSize = jack_get_buffer_size(client);
    jack_set_process_callback(client, process, this);
    jack_set_xrun_callback(client, xrun, this);
    jack_set_buffer_size_callback(client, bufferSizeChanged, this);
    jack_activate(client);
}

StereoRecorder::~StereoRecorder()
{
    if (client != nullptr)
        jack_client_close(client);
}

void StereoRecorder::arm(size_t skip)
{
    // Clearing `armed` first makes the callback ignore periods while `written` and `toSkip` are
    // reset.
    armed = false;
    written = 0;
    toSkip = skip;
    armed = true;
}

bool StereoRecorder::waitUntilFull(std::chrono::milliseconds limit) const
{
    const auto deadline = Clock::now() + limit;
    while (written.load() < recorded[0].size())
    {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int StereoRecorder::process(jack_nframes_t frames, void* self)
{
    StereoRecorder& recorder = *static_cast<StereoRecorder*>(self);
    if (!recorder.armed.load())
        return 0;
    // Skipped frames may span several periods. With skip 100 and 64-frame periods, the first
    // period skips all 64 and leaves 36, copying nothing; the next skips 36 and copies 28. `n` is
    // capped by the space left, so recording stops when the buffers are full.
    size_t offset = 0;
    const size_t skip = recorder.toSkip.load();
    if (skip > 0)
    {
        offset = skip < frames ? skip : frames;
        recorder.toSkip.store(skip - offset);
    }
    const size_t done = recorder.written.load();
    const size_t capacity = recorder.recorded[0].size();
    const size_t n = std::min<size_t>(frames - offset, capacity - done);
    for (int c = 0; c < 2; ++c)
    {
        const float* in = static_cast<const float*>(jack_port_get_buffer(recorder.ports[c], frames));
        std::memcpy(recorder.recorded[c].data() + done, in + offset, n * sizeof(float));
    }
    recorder.written.store(done + n);
    return 0;
}

int StereoRecorder::xrun(void* self)
{
    static_cast<StereoRecorder*>(self)->xruns.fetch_add(1);
    return 0;
}

int StereoRecorder::bufferSizeChanged(jack_nframes_t frames, void* self)
{
    // Keeps bufferSize current when the server changes its period.
    static_cast<StereoRecorder*>(self)->bufferSize.store(frames);
    return 0;
}

bool connectWhenReady(jack_client_t* client, const std::string& from, const std::string& to,
                      std::chrono::milliseconds limit)
{
    // Retries every 20 ms because the ports may not be registered yet. EEXIST means the connection
    // already exists, which counts as success.
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        const int result = jack_connect(client, from.c_str(), to.c_str());
        if (result == 0 || result == EEXIST)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace testing
} // namespace tarvex
