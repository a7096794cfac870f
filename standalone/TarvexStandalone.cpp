#include "standalone/TarvexStandalone.h"

#include "core/File.h"
#include "core/ScopedPointer.h"
#include "framework/AudioApplication.h"
#include "framework/AudioApplicationCore.h"
#include "gui/DefaultGUIWrapper.h"
#include "product/TarvexApplication.h"
#include "rig/RigChain.h"
#include "standalone/EditorWindow.h"
#include "standalone/JackEngine.h"
#include "standalone/RigController.h"
#include "standalone/RigStrip.h"
#include "standalone/SoundFileLooper.h"
#include "standalone/StateStore.h"
#include "standalone/WakeUpPipe.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tarvex {

namespace {

constexpr const char* clientName = "tarvex";

void say(const char* message)
{
    std::fprintf(stderr, "tarvex: %s\n", message);
}

void say(const Result& result)
{
    say(result.getMessage().toRawUTF8());
}

// The command line's rig options over the restored settings. A cabinet file
// that cannot be read is refused (and the restored cabinet kept) before
// anything of it is loaded; `refusal` says why.
RigSettings withCommandLine(RigSettings settings, const CommandLine& line, std::string& refusal)
{
    if (line.gateOn.has_value())
        settings.gateOn = *line.gateOn;
    if (line.gateThresholdDb.has_value())
        settings.thresholdDb = *line.gateThresholdDb;
    if (line.cabinet.has_value())
    {
        ImpulseResponse response;
        const RigOutcome read = line.cabinet->kind == CabinetChoice::Kind::file
            ? readImpulseResponse(line.cabinet->name, response)
            : RigOutcome::success();
        if (read.ok)
            settings.cabinet = *line.cabinet;
        else
            refusal = read.message;
    }
    return settings;
}

int shortest(int a, int b)
{
    if (a < 0)
        return b;
    return b < 0 ? a : std::min(a, b);
}

void printLoad(JackEngine& engine)
{
    const LoadMeter::Report load = engine.takeLoad();
    std::printf("tarvex: DSP load %.1f %% (peak %.1f %%), JACK load %.1f %%, xruns %u\n", load.average * 100.0,
                load.peak * 100.0, static_cast<double>(engine.getServerLoad()), engine.getXruns());
    std::fflush(stdout);
}

} // namespace

TarvexStandalone::TarvexStandalone(const CommandLine& line) : line(line) {}

int TarvexStandalone::run()
{
    WakeUpPipe wakeUp;
    ScopedPointer<AudioApplication> application;
    SoundFileLooper looper;
    RigChain rig;
    RigController rigControl(rig);
    // Declared after what its callbacks use, so that it leaves the server
    // before they go, on every way out.
    JackEngine engine(wakeUp);

    // The server first: without one nothing else is worth doing, and
    // nothing else is touched.
    const Result opened = engine.open(clientName);
    if (!opened.isOK())
    {
        say(opened);
        return 1;
    }

    if (!line.playFile.empty())
    {
        const Result loaded = looper.load(line.playFile);
        if (!loaded.isOK())
        {
            say(loaded);
            return 1;
        }
    }

    application.reset(createApplication());
    AudioApplicationCore& core = *application->getCore();
    // The window's first-time work runs while the state loads and the ports
    // connect; the rig's strip makes it taller.
    if (line.gui && application->getEditor() != nullptr)
    {
        application->getEditor()->addStrip(new RigStrip(rigControl), RigStrip::height);
        application->getEditor()->preload();
    }

    // The state first even under --bank: the rig's settings come from it,
    // and a state file that cannot be used is set aside before the end's
    // save would replace it.
    StateStore store(StateStore::defaultPath());
    RigSettings rigSettings;
    const Result restored = store.load(core, &rigSettings);
    if (!restored.isOK())
        say(restored);
    if (!line.bankFile.empty())
    {
        const Result loaded = core.loadBank(File(line.bankFile.c_str()));
        if (!loaded.isOK())
        {
            say(("cannot load the bank " + line.bankFile + ": " + loaded.getMessage().toRawUTF8()).c_str());
            return 1;
        }
    }
    std::string refusal;
    rigSettings = withCommandLine(rigSettings, line, refusal);

    const Result prepared = engine.prepare(core, line.playFile.empty() ? nullptr : &looper, &rig);
    if (!prepared.isOK())
    {
        say(prepared);
        return 1;
    }

    // From here on an interrupt ends the program through the main loop,
    // which saves the state.
    wakeUp.catchSignals();
    const Result activated = engine.activate();
    if (!activated.isOK())
    {
        say(activated);
        return 1;
    }
    if (line.connect)
        for (const std::string& problem : engine.connect(line.inputPort, line.outputPorts, !line.playFile.empty()))
            say(problem.c_str());
    engine.recordConnections();
    // The cabinet loads in the background while the window opens.
    rigControl.start(rigSettings);
    if (!refusal.empty())
        rigControl.refuse(refusal);

    EditorWindow editor(*application, wakeUp);
    if (line.gui)
    {
        std::string note;
        if (!editor.open(note))
            say(note.c_str());
    }

    // Without a server tarvex waits for one: the state saved at once, the
    // window saying so, and a new client tried every second.
    const auto saveState = [&] {
        if (!store.canSave())
            return true;
        const Result saved = store.save(core, &rigControl.getSettings());
        if (!saved.isOK())
            say(saved);
        return saved.isOK();
    };
    const auto serverLost = [&] {
        const char* reason = engine.getShutdownReason();
        std::fprintf(stderr,
                     "tarvex: the JACK server has gone away%s%s%s; saving the state and connecting again once "
                     "one runs\n",
                     reason[0] != '\0' ? " (" : "", reason, reason[0] != '\0' ? ")" : "");
        engine.close();
        rigControl.setNotice("No audio server", "tarvex connects again once a JACK server runs");
        saveState();
    };
    const auto serverBack = [&] {
        rigControl.setNotice(std::string());
        if (engine.hasRecordedConnections())
            engine.restoreConnections();
        else if (line.connect)
            for (const std::string& problem :
                 engine.connect(line.inputPort, line.outputPorts, !line.playFile.empty()))
                say(problem.c_str());
        engine.recordConnections();
        say("connected to the JACK server again");
    };

    using Clock = std::chrono::steady_clock;
    const auto second = std::chrono::seconds(1);
    auto nextStats = Clock::now() + second;
    auto nextCheck = Clock::now() + second;
    const auto millisecondsUntil = [](Clock::time_point when) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
        return static_cast<int>(std::max<int64_t>(0, left.count()));
    };
    bool ending = false;
    while (!ending)
    {
        int timeout = shortest(editor.isOpen() ? EditorWindow::idleMilliseconds : -1, rigControl.getPollMilliseconds());
        timeout = shortest(timeout, millisecondsUntil(nextCheck));
        if (line.stats)
            timeout = shortest(timeout, millisecondsUntil(nextStats));
        switch (wakeUp.wait(timeout))
        {
        case WakeUpPipe::none:
            break;
        case WakeUpPipe::serverGone:
            // Once per loss: the watchdog may have seen it first.
            if (engine.isOpen() && engine.hasServerGone())
                serverLost();
            break;
        case WakeUpPipe::connectionsChanged:
            engine.recordConnections();
            break;
        default:
            ending = true;
            break;
        }
        rigControl.poll();
        if (editor.isOpen())
            editor.idle();
        if (Clock::now() >= nextCheck)
        {
            // The watchdog for a server that died without a word, the
            // reconnection, and connections whose other end came back late.
            if (engine.checkServer())
                serverLost();
            else if (!engine.isOpen() && engine.reconnect().isOK())
                serverBack();
            else if (engine.isRestoring())
                engine.restoreConnections();
            nextCheck = Clock::now() + second;
        }
        if (line.stats && Clock::now() >= nextStats)
        {
            printLoad(engine);
            nextStats += second;
            // After a stall (a suspended terminal) the figures restart rather than catch up.
            if (nextStats < Clock::now())
                nextStats = Clock::now() + second;
        }
    }

    editor.close();
    engine.close();
    return saveState() ? 0 : 1;
}

} // namespace tarvex
