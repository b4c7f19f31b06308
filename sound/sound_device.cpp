#include "sound/sound_device.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// How often lost outputs are looked for again: often enough that the game is
// heard within moments of the server's return, rarely enough that a desktop
// without one pays nothing for the attempts.
constexpr auto reconnectionInterval = std::chrono::seconds(1);
// An output the server has not pulled for this long, while reporting it
// playing, is taken for stopped for good and opened again; the music's deep
// output is pulled about once a second.
constexpr auto stalledOutputTime = std::chrono::seconds(4);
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

using SteadyTicks = std::chrono::steady_clock::rep;

// When an output's thread last asked for its buffer; written on that thread.
struct OutputPulls {
    std::atomic<SteadyTicks> effects{0};
    std::atomic<SteadyTicks> music{0};
};

struct SoundDevice {
    const SoundBackEnd* backEnd = nullptr;  // null while closed
    FillOutput fillEffects = nullptr;
    FillOutput fillMusic = nullptr;
    OutputPulls lastPulls;
    // Held by whoever opens or closes the outputs: the main thread, the
    // watch and the closing.
    std::mutex deviceLock;
    ReconnectionWatch watch;
};

// Never destroyed: a closing that missed its deadline leaves threads behind
// that still use it while the process exits.
SoundDevice& device = *new SoundDevice;

SteadyTicks now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

void fillEffectsPulled(int16_t* output, size_t sampleCount)
{
    device.lastPulls.effects.store(now(), std::memory_order_relaxed);
    device.fillEffects(output, sampleCount);
}

void fillMusicPulled(int16_t* output, size_t sampleCount)
{
    device.lastPulls.music.store(now(), std::memory_order_relaxed);
    device.fillMusic(output, sampleCount);
}

void startOutputs()
{
    device.lastPulls.effects = now();
    device.lastPulls.music = now();
    device.backEnd->start();
}

bool pulledWithin(const std::atomic<SteadyTicks>& lastPull)
{
    auto stalled = std::chrono::duration_cast<std::chrono::steady_clock::duration>(stalledOutputTime).count();
    return now() - lastPull.load(std::memory_order_relaxed) < stalled;
}

bool outputsLost()
{
    if (device.backEnd->lost() || !pulledWithin(device.lastPulls.effects))
        return true;
    return device.backEnd->musicHasItsOwnOutput() && !pulledWithin(device.lastPulls.music);
}

// The outputs were open and playing; while their server is still away they
// do not open, and stay closed until the next look.
void reopenOutputs()
{
    device.backEnd->close();
    if (!device.backEnd->open(fillEffectsPulled, fillMusicPulled))
        return;
    startOutputs();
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
        if (outputsLost())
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
        if (backEnds[index]->open(fillEffectsPulled, fillMusicPulled)) {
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
    startOutputs();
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
