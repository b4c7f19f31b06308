// The sound device over back ends of the test's own: which one plays, the
// order the audio layer sets up and starts them in, a closing that does not
// wait for a frozen server, and the watch that opens lost outputs again.

#include "sound/sound_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "sound/audio_output.h"
#include "tests/gl_fixture.h"
#include "tests/pulled_sound.h"

using namespace soundtest;

namespace {

// What the test's back ends were asked, in order, and what they answer.
struct BackEndLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls;
    bool opens = true;
    bool lostOnce = false;
    bool closeBlocks = false;  // a close that waits, as on a frozen server, until let go
    bool letGo = false;
    FillOutput effects = nullptr;

    void note(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
        changed.notify_all();
    }
    std::vector<std::string> made()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    // Waits, a minute at most, until the given call has been made this often.
    bool waitFor(const std::string& call, size_t times)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(1), [&] {
            return size_t(std::count(calls.begin(), calls.end(), call)) >= times;
        });
    }
};

BackEndLog first, second;

template <BackEndLog& log>
const SoundBackEnd loggedBackEnd = {
    [](FillOutput fillEffects, FillOutput) {
        log.note("open");
        log.effects = fillEffects;
        return log.opens;
    },
    [] {
        log.note("asked about the music");
        return true;
    },
    [] { log.note("start"); },
    [] {
        std::lock_guard<std::mutex> lock(log.mutex);
        bool lost = log.lostOnce;
        log.lostOnce = false;
        return lost;
    },
    [] {
        log.note("close");
        std::unique_lock<std::mutex> lock(log.mutex);
        log.changed.wait(lock, [] { return !log.closeBlocks || log.letGo; });
    },
    [] {},
};

class SoundDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        closeAudioOutput();
        for (BackEndLog* log : {&first, &second}) {
            std::lock_guard<std::mutex> lock(log->mutex);
            log->calls.clear();
            log->opens = true;
            log->lostOnce = log->closeBlocks = log->letGo = false;
        }
    }
    void TearDown() override { closeAudioOutput(); }

    bool open()
    {
        const SoundBackEnd* backEnds[] = {&loggedBackEnd<first>, &loggedBackEnd<second>};
        return openAudioOutputOn(backEnds, 2);
    }
};

TEST_F(SoundDeviceTest, TheFirstBackEndThatOpensIsTheOneThatPlays)
{
    first.opens = false;

    ASSERT_TRUE(open());

    EXPECT_EQ(first.made(), (std::vector<std::string>{"open"}));
    EXPECT_EQ(second.made(), (std::vector<std::string>{"open", "asked about the music", "start"}));
}

TEST_F(SoundDeviceTest, WhenNoBackEndOpensEverythingIsSilent)
{
    first.opens = second.opens = false;
    std::string effect = sourcePath("audio/echobell.wav");

    EXPECT_FALSE(open());

    EXPECT_EQ(loadSample(effect.c_str()), 0u);
    EXPECT_EQ(loadMusic(effect.c_str()), 0u);
    EXPECT_EQ(second.made(), (std::vector<std::string>{"open"}));
}

// The server froze with the outputs open: their close never returns, and the
// game must end all the same. What the outputs' threads still ask for from
// then on is silence.
TEST_F(SoundDeviceTest, AClosingThatCannotFinishIsLeftBehind)
{
    std::string effect = sourcePath("audio/echobell.wav");
    ASSERT_TRUE(open());
    playSample(loadSample(effect.c_str()));
    first.closeBlocks = true;

    closeAudioOutput();

    EXPECT_EQ(loadSample(effect.c_str()), 0u) << "the output is still open";
    Samples heard(size_t(audioMixBufferFrames) * audioOutputChannels, 1);
    first.effects(heard.data(), heard.size());
    EXPECT_TRUE(silent(heard));
    {
        std::lock_guard<std::mutex> lock(first.mutex);
        first.letGo = true;
        first.changed.notify_all();
    }
    EXPECT_TRUE(first.waitFor("close", 1));
}

// A lost back end is closed, opened again and started again by the watch,
// which looks once a second; the sounds loaded before play on.
TEST_F(SoundDeviceTest, LostOutputsAreOpenedAgain)
{
    std::string effect = sourcePath("audio/echobell.wav");
    ASSERT_TRUE(open());
    AudioHandle sample = loadSample(effect.c_str());
    {
        std::lock_guard<std::mutex> lock(first.mutex);
        first.lostOnce = true;
    }

    ASSERT_TRUE(first.waitFor("start", 2));

    EXPECT_EQ(first.made(), (std::vector<std::string>{"open", "asked about the music", "start", "close", "open",
                                                       "start"}));
    playSample(sample);
    Samples heard(size_t(audioMixBufferFrames) * audioOutputChannels);
    first.effects(heard.data(), heard.size());
    EXPECT_FALSE(silent(heard));
}

// An output the server stopped pulling while it reported it playing counts
// as lost: nobody pulls the pulled back end here.
TEST_F(SoundDeviceTest, AnOutputNoLongerPulledIsOpenedAgain)
{
    ASSERT_TRUE(open());

    ASSERT_TRUE(first.waitFor("start", 2));

    std::vector<std::string> made = first.made();
    EXPECT_EQ(std::count(made.begin(), made.end(), "close"), 1);
}

}  // namespace
