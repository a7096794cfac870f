#include "standalone/RigController.h"

#include "rig/RigChain.h"

#include <cstdio>

namespace tarvex {

namespace {

std::string fileName(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

RigController::RigController(RigChain& chain) : chain(chain), loader(chain.getCabinet()) {}

RigController::~RigController()
{
    // Waits on the loader before the controller's members are destroyed.
    loader.wait();
}

std::string RigController::displayName(const CabinetChoice& choice)
{
    switch (choice.kind)
    {
    case CabinetChoice::Kind::off:
        return CabinetChoice::offName;
    case CabinetChoice::Kind::builtIn:
        return choice.name;
    case CabinetChoice::Kind::file:
        return fileName(choice.name);
    }
    // Reached only for a kind outside the cases above.
    return choice.name;
}

void RigController::start(const RigSettings& restored)
{
    settings = restored;
    chain.getGate().setEnabled(settings.gateOn);
    chain.getGate().setThresholdDb(settings.thresholdDb);
    // Stores the threshold the gate reports back rather than the one passed in, so the settings
    // match what the gate uses.
    settings.thresholdDb = chain.getGate().getThresholdDb();
    // A load is asked for only when the restored cabinet differs from the one playing.
    if (settings.cabinet != playing)
        request(settings.cabinet, Purpose::start);
    ++revision;
}

void RigController::setGateOn(bool on)
{
    settings.gateOn = on;
    chain.getGate().setEnabled(on);
    ++revision;
}

void RigController::setThresholdDb(float dB)
{
    chain.getGate().setThresholdDb(dB);
    settings.thresholdDb = chain.getGate().getThresholdDb();
    ++revision;
}

void RigController::chooseCabinet(const CabinetChoice& choice)
{
    if (choice == getShownChoice() && fallbackReason.empty())
        return;
    request(choice, Purpose::user);
}

void RigController::request(const CabinetChoice& choice, Purpose why)
{
    requested = choice;
    purpose = why;
    // Resets the quiet count so that polling runs at the busy interval again.
    quietPolls = 0;
    loader.request(choice);
    ++revision;
}

void RigController::refuse(const std::string& message)
{
    std::fprintf(stderr, "tarvex: %s\n", message.c_str());
    alert = message;
    ++revision;
}

void RigController::poll()
{
    chain.getCabinet().collectRetired();
    if (const std::optional<CabinetLoader::Finished> finished = loader.poll())
        finish(*finished);
    const bool underWay = requested.has_value() || loader.isBusy() || !chain.getCabinet().isSettled();
    // Counts quiet polls up to 2 and stays there; three idle polls give 1, 2, 2, and any poll with
    // work under way resets the count to 0.
    quietPolls = underWay ? 0 : quietPolls + (quietPolls < 2 ? 1 : 0);
}

void RigController::finish(const CabinetLoader::Finished& finished)
{
    ++revision;
    const bool newest = requested.has_value() && *requested == finished.choice;
    // A successful load becomes the playing cabinet even when a newer request overtook it.
    if (finished.outcome.ok)
        playing = finished.choice;
    if (!newest)
    {
        // Overtaken by a newer request, which decides what stays.
        if (!finished.outcome.ok)
            std::fprintf(stderr, "tarvex: %s\n", finished.outcome.message.c_str());
        return;
    }
    requested.reset();
    if (finished.outcome.ok)
    {
        if (purpose == Purpose::fallback)
            return;
        settings.cabinet = finished.choice;
        if (finished.choice.kind == CabinetChoice::Kind::file)
            settings.remember(finished.choice.name);
        fallbackReason.clear();
        return;
    }
    switch (purpose)
    {
    case Purpose::start:
    {
        // The path stays in the settings; the default stands in until it loads.
        const CabinetChoice fallback = CabinetChoice::fallback();
        std::fprintf(stderr, "tarvex: %s; the %s cabinet stands in for it\n", finished.outcome.message.c_str(),
                     displayName(fallback).c_str());
        fallbackReason = finished.outcome.message;
        if (fallback != playing)
            request(fallback, Purpose::fallback);
        break;
    }
    case Purpose::user:
        refuse(finished.outcome.message);
        break;
    case Purpose::fallback:
        std::fprintf(stderr, "tarvex: %s\n", finished.outcome.message.c_str());
        break;
    }
}

int RigController::getPollMilliseconds() const
{
    // -1 once two polls in a row found nothing under way.
    return quietPolls < 2 ? busyPollMilliseconds : -1;
}

void RigController::waitForLoads()
{
    // A failed start-up load requests the fallback from within poll().
    do
    {
        // A failed start-up load issues a fallback request from poll(), so this loop repeats until
        // no request is left.
        loader.wait();
        poll();
    } while (requested.has_value());
}

CabinetChoice RigController::getShownChoice() const
{
    // A pending fallback load stays hidden: the cabinet that plays is shown until it lands.
    return requested.has_value() && purpose != Purpose::fallback ? *requested : playing;
}

void RigController::setNotice(const std::string& text, const std::string& detail)
{
    if (text == notice && detail == noticeDetail)
        return;
    notice = text;
    noticeDetail = detail;
    ++revision;
}

std::string RigController::getStatusText() const
{
    if (!notice.empty())
        return notice;
    if (requested.has_value() && purpose != Purpose::fallback)
        return "Loading " + displayName(*requested) + "...";
    if (!fallbackReason.empty())
        return displayName(requested.has_value() ? *requested : playing) + " in place of "
            + displayName(settings.cabinet) + " (not loaded)";
    return playing.kind == CabinetChoice::Kind::off ? std::string() : displayName(playing);
}

std::string RigController::getStatusDetail() const
{
    if (!notice.empty())
        return noticeDetail;
    if (!fallbackReason.empty())
        return fallbackReason;
    const CabinetChoice shown = getShownChoice();
    return shown.kind == CabinetChoice::Kind::file ? shown.name : std::string();
}

std::string RigController::takeAlert()
{
    std::string taken;
    // Swapping empties alert, so each alert is taken only once.
    taken.swap(alert);
    return taken;
}

} // namespace tarvex
