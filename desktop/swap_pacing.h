#pragma once
// One buffer swap per display refresh, where the GL driver lets the game ask:
// a visible window then does not burn a core, and a fast machine plays at the
// display's pace instead of thousands of frames a second.

#include <chrono>

// Asks through the first GLX swap control the driver offers (EXT, MESA, then
// SGI) and returns that extension's name; nullptr when none is offered (as
// with Mesa's software renderer under Xvfb) or the driver refused. Needs the
// window's GL context current.
const char* requestSwapPerRefresh();

// Whether the toolkit display's GLX extension string names exactly this
// extension (not merely one that starts with the same words).
bool glxOffers(const char* extension);

// The toolkit display's refresh rate in hertz, from XRandR; 60 when the
// display does not say.
double displayRefreshRate();

// Where no swap control is offered the frames are paced by the clock
// instead: the idle callback waits for the next refresh period before it asks
// for a frame, so the game costs the same with or without the driver's help.
struct FramePacer {
    using Clock = std::chrono::steady_clock;
    Clock::duration period{0};  // one display refresh; zero while not pacing
    Clock::time_point nextFrame{};

    // Sleeps until the next frame is due. A frame that ran longer than the
    // period is followed by no wait: the next one is due a period after the
    // latest start, never in a burst to catch up.
    void waitForNextFrame();
};
extern FramePacer framePacer;

void paceFramesByClock(double refreshRate);
