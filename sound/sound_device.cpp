#include "sound/sound_device.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// How often lost outputs are looked for again: often enough that the game is
// heard within moments of the server's return, rarely enough that a desktop
// without one pays nothing for the attempts.
constexpr auto reconnectionInterval = std::chrono::seconds(1);
// How long the game waits for its outputs to close as it ends; a player's
// Escape must end it within a second whatever the sound server does.
constexpr auto closingDeadline = std::chrono::milliseconds(500);

// Watches for the outputs being lost (a server's restart or crash, a
// headset's profile switch) and opens them again once they can be.
struct ReconnectionWatch {
    std::thread thread;
    std::mutex mutex;  // guards stopping
    std::condition_variable wake;
    bool stopping = false;
};

struct SoundDevice {
    const SoundBackEnd* backEnd = nullptr;  // null while closed
    FillOutput fillEffects = nullptr;
    FillOutput fillMusic = nullptr;
    // Held by whoever opens or closes the outputs: the main thread, the
    // watch and the closing.
    std::mutex deviceLock;
    ReconnectionWatch watch;
};

// Never destroyed: a closing that missed its deadline leaves threads behind
// that still use it while the process exits.
SoundDevice& device = *new SoundDevice;

// The outputs were open and playing; while their server is still away they
// do not open, and stay closed until the next look.
void reopenOutputs()
{
    device.backEnd->close();
    if (!device.backEnd->open(device.fillEffects, device.fillMusic))
        return;
    device.backEnd->start();
    if (device.backEnd->lost())
        device.backEnd->close();
}

// Sleeps for one interval; true once the watch is to stop.
bool waitForNextLook()
{
    std::unique_lock<std::mutex> lock(device.watch.mutex);
    return device.watch.wake.wait_for(lock, reconnectionInterval, [] { return device.watch.stopping; });
}

void watchForLostOutputs()
{
    while (!waitForNextLook()) {
        std::lock_guard<std::mutex> lock(device.deviceLock);
        if (device.backEnd->lost())
            reopenOutputs();
    }
    device.backEnd->releaseThread();
}

void stopReconnectionWatch()
{
    if (!device.watch.thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(device.watch.mutex);
        device.watch.stopping = true;
    }
    device.watch.wake.notify_one();
    device.watch.thread.join();
}

void closeOutputsNow()
{
    stopReconnectionWatch();
    std::lock_guard<std::mutex> lock(device.deviceLock);
    if (device.backEnd)
        device.backEnd->close();
    device.backEnd = nullptr;
}

struct Closing {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

}  // namespace

bool openSoundOutputs(const SoundBackEnd* const* backEnds, size_t backEndCount, FillOutput fillEffects,
                      FillOutput fillMusic)
{
    std::lock_guard<std::mutex> lock(device.deviceLock);
    device.fillEffects = fillEffects;
    device.fillMusic = fillMusic;
    for (size_t index = 0; index < backEndCount; ++index)
        if (backEnds[index]->open(fillEffects, fillMusic)) {
            device.backEnd = backEnds[index];
            return true;
        }
    return false;
}

bool musicHasItsOwnOutput()
{
    std::lock_guard<std::mutex> lock(device.deviceLock);
    return device.backEnd && device.backEnd->musicHasItsOwnOutput();
}

void startSoundOutputs()
{
    std::lock_guard<std::mutex> lock(device.deviceLock);
    device.backEnd->start();
    device.watch.stopping = false;
    device.watch.thread = std::thread(watchForLostOutputs);
}

bool closeSoundOutputs()
{
    auto closing = std::make_shared<Closing>();
    std::thread([closing] {
        closeOutputsNow();
        std::lock_guard<std::mutex> lock(closing->mutex);
        closing->finished = true;
        closing->done.notify_one();
    }).detach();
    std::unique_lock<std::mutex> lock(closing->mutex);
    return closing->done.wait_for(lock, closingDeadline, [&closing] { return closing->finished; });
}
