// tarvex through PipeWire's JACK, headless: a session bus, pipewire and
// wireplumber of the test's own in a private runtime folder, with a null
// sink to drive the graph. PipeWire's JACK says nothing when its daemon
// dies, so what brings tarvex back here is its own watchdog.

#include "JackTestSupport.h"
#include "tests/support/FindProgram.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SoundFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvex {
namespace {

using namespace tarvex::testing;
using std::chrono::milliseconds;
using std::chrono::seconds;

// One ten-second limit, used for every poll, daemon start and child exit below.
const milliseconds deadline = seconds(10);

// Each test gets its own dbus session, pipewire, wireplumber and null sink, all inside a scratch
// folder.
class TarvexPipeWire : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each tool is looked up in PATH. A missing one skips the test instead of failing it.
        for (const char* program : { "pipewire", "wireplumber", "pw-jack", "pw-cli", "jack_lsp", "dbus-daemon" })
            if (test::findProgram(program).empty())
                GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh installs it)";
        ASSERT_FALSE(scratch.getPath().empty());
        dir = scratch.getPath();
        run = dir + "/run";
        // mkdir fails when the folder already exists, so the runtime folder is always a new one
        // with mode 0700.
        ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
        // Every child gets these settings, which point the runtime, config, state and session bus
        // into the scratch folder. tarvex's state.json therefore lands under dir/config/tarvex.
        environment = { { "XDG_RUNTIME_DIR", run },
                        { "PIPEWIRE_RUNTIME_DIR", run },
                        { "PIPEWIRE_REMOTE", "pipewire-0" },
                        { "XDG_CONFIG_HOME", dir + "/config" },
                        { "XDG_STATE_HOME", dir + "/state" },
                        { "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + run + "/bus" } };
        bus.reset(new ChildProcess({ "dbus-daemon", "--session", "--nofork", "--address=unix:path=" + run + "/bus" },
                                   environment, dir + "/dbus.out", dir + "/dbus.err"));
        // The bus socket showing up is taken as the sign that dbus is ready. Only then is pipewire
        // started.
        ASSERT_TRUE(waitFor([&] { return access((run + "/bus").c_str(), F_OK) == 0; })) << log("dbus");
        ASSERT_TRUE(startPipeWire());
    }

    void TearDown() override
    {
        // tarvex is released first and the bus last, the reverse of the order of start.
        tarvex.reset();
        stopPipeWire(SIGTERM);
        bus.reset();
    }

    // Polls condition every 20 ms and returns false once deadline has passed. The condition is
    // checked before any wait, so one that is already true returns at once.
    template <typename Condition>
    static bool waitFor(Condition condition)
    {
        const auto limit = Clock::now() + deadline;
        while (!condition())
        {
            if (Clock::now() >= limit)
                return false;
            usleep(20000);
        }
        return true;
    }

    // A child's stdout followed by its stderr, used in failure messages; "dbus" reads dbus.out and
    // dbus.err.
    std::string log(const std::string& name) const
    {
        return test::readBytes(dir + "/" + name + ".out") + test::readBytes(dir + "/" + name + ".err");
    }

    // A command with the session's environment, through PipeWire's JACK; its output.
    std::string jackCommand(const std::string& command) const
    {
        // popen runs the line through the shell, so the session's variables are put in front of
        // pw-jack as NAME='value' assignments.
        std::string line;
        for (const auto& setting : environment)
            line += setting.first + "='" + setting.second + "' ";
        std::string out;
        // stderr is thrown away. When popen fails the result is empty, and a caller polling for a
        // port name reads that as not there yet.
        if (FILE* p = popen((line + "pw-jack " + command + " 2>/dev/null").c_str(), "r"))
        {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, p) != nullptr)
                out += buffer;
            pclose(p);
        }
        return out;
    }

    // pipewire, wireplumber and the null sink, until the sink's ports show.
    bool startPipeWire()
    {
        // The start count names the log files, so the second start writes pipewire2.out and
        // pipewire2.err.
        ++starts;
        const std::string n = std::to_string(starts);
        pipewire.reset(new ChildProcess({ "pipewire" }, environment, dir + "/pipewire" + n + ".out",
                                        dir + "/pipewire" + n + ".err"));
        // The pipewire-0 socket in the runtime folder marks pipewire as listening; wireplumber is
        // started only after it appears.
        if (!waitFor([&] { return access((run + "/pipewire-0").c_str(), F_OK) == 0; }))
            return false;
        wireplumber.reset(new ChildProcess({ "wireplumber" }, environment, dir + "/wireplumber" + n + ".out",
                                           dir + "/wireplumber" + n + ".err"));
        // object.linger keeps the sink node after pw-cli exits. Its FL and FR positions give the
        // port nullsink:playback_FL that is waited for below.
        ChildProcess sink({ "pw-cli", "create-node", "adapter",
                            "{ factory.name=support.null-audio-sink node.name=nullsink media.class=Audio/Sink "
                            "object.linger=true audio.position=[FL FR] }" },
                          environment, dir + "/sink.out", dir + "/sink.err");
        if (!sink.waitForExit(deadline) || sink.exitCode() != 0)
            return false;
        // The start counts as done only when a JACK client, through pw-jack, can list the sink's
        // left port.
        return waitFor([&] { return jackCommand("jack_lsp").find("nullsink:playback_FL") != std::string::npos; });
    }

    // signal goes to pipewire alone; wireplumber is always sent SIGTERM. The socket and lock file
    // are then removed by hand, so that a later start cannot find a stale socket.
    void stopPipeWire(int signal)
    {
        if (pipewire)
        {
            pipewire->signal(signal);
            pipewire->waitForExit(deadline);
        }
        if (wireplumber)
        {
            wireplumber->signal(SIGTERM);
            wireplumber->waitForExit(deadline);
        }
        pipewire.reset();
        wireplumber.reset();
        std::remove((run + "/pipewire-0").c_str());
        std::remove((run + "/pipewire-0.lock").c_str());
    }

    std::string errors() const { return test::readBytes(dir + "/tarvex.err"); }

    // The DSP loads tarvex printed (--stats), in order.
    std::vector<double> loads() const
    {
        std::vector<double> found;
        const std::string out = test::readBytes(dir + "/tarvex.out");
        // 9 is the length of "DSP load ", so atof reads the number after it; "DSP load 0.42" gives
        // 0.42. Text that is not a number gives 0.
        for (size_t at = out.find("DSP load "); at != std::string::npos; at = out.find("DSP load ", at + 1))
            found.push_back(std::atof(out.c_str() + at + 9));
        return found;
    }

    test::ScratchFolder scratch;
    std::string dir, run;
    std::vector<std::pair<std::string, std::string>> environment;
    // The fixture's child processes; TearDown resets tarvex, pipewire, wireplumber and bus in that
    // order.
    std::unique_ptr<ChildProcess> bus, pipewire, wireplumber, tarvex;
    int starts = 0;
};

TEST_F(TarvexPipeWire, ComesBackWhenPipeWireIsKilledAndStartedAgain)
{
    // One second of a 500 Hz mono sine wave at 48 kHz, with amplitude 0.1.
    std::vector<double> samples(48000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.1 * std::sin(2.0 * 3.14159265358979323846 * 500.0 * static_cast<double>(i) / 48000.0);
    ASSERT_TRUE(test::writeSound(dir + "/tone.wav", 48000, 1, samples));
    std::vector<std::pair<std::string, std::string>> tarvexEnvironment = environment;
    // PipeWire's libjack leaves a client whose daemon died partly unfreed.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    // An LSAN_OPTIONS that is already set is passed on unchanged. Otherwise the project's
    // suppressions file is used, without printing the suppressions.
    tarvexEnvironment.emplace_back("LSAN_OPTIONS", lsan != nullptr
                                                       ? lsan
                                                       : "suppressions=" TARVEX_LSAN_SUPPRESSIONS ":print_suppressions=0");
    // pw-jack gives tarvex PipeWire's JACK. --stats makes it print the DSP loads that loads()
    // reads.
    tarvex.reset(new ChildProcess({ "pw-jack", TARVEX_STANDALONE, "--no-gui", "--stats", "--play", dir + "/tone.wav" },
                                  tarvexEnvironment, dir + "/tarvex.out", dir + "/tarvex.err"));
    // True once more than after loads are printed and the latest is above zero. With before, only
    // lines printed after the restart count.
    const auto playing = [&](size_t after) {
        return waitFor([&] {
            const std::vector<double> l = loads();
            return l.size() > after && l.back() > 0.0;
        });
    };
    ASSERT_TRUE(playing(0)) << errors();
    const std::string wired = jackCommand("jack_lsp -c");
    // jack_lsp -c lists each connection under its port, indented by three spaces. This checks that
    // out_left feeds the sink's left input.
    ASSERT_NE(wired.find("tarvex:out_left\n   nullsink:playback_FL"), std::string::npos) << wired;

    // SIGKILL gives pipewire no chance to tell its clients, so only tarvex's own watchdog can
    // notice the loss.
    stopPipeWire(SIGKILL);
    ASSERT_TRUE(waitFor([&] { return errors().find("the JACK server has gone away") != std::string::npos; }))
        << errors();
    // The file is removed once tarvex has written it after losing the server, so the check at the
    // end sees only a file written when tarvex exits.
    ASSERT_TRUE(waitFor([&] { return access((dir + "/config/tarvex/state.json").c_str(), F_OK) == 0; }));
    ASSERT_EQ(std::remove((dir + "/config/tarvex/state.json").c_str()), 0);

    // Loads printed so far, so that playing(before) needs new lines printed after the restart.
    const size_t before = loads().size();
    ASSERT_TRUE(startPipeWire()) << log("pipewire2");
    ASSERT_TRUE(waitFor([&] { return errors().find("connected to the JACK server again") != std::string::npos; }))
        << errors();
    EXPECT_TRUE(playing(before)) << test::readBytes(dir + "/tarvex.out");
    EXPECT_TRUE(waitFor([&] {
        return jackCommand("jack_lsp -c").find("tarvex:out_left\n   nullsink:playback_FL") != std::string::npos;
    })) << jackCommand("jack_lsp -c");

    // SIGINT should end tarvex with exit code 0 and a newly written state.json.
    tarvex->signal(SIGINT);
    ASSERT_TRUE(tarvex->waitForExit(deadline));
    EXPECT_EQ(tarvex->exitCode(), 0) << errors();
    EXPECT_EQ(access((dir + "/config/tarvex/state.json").c_str(), F_OK), 0);
}

} // namespace
} // namespace tarvex
