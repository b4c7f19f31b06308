#include "app/frame_clock.h"

#include <GL/gl.h>

#include <memory>
#include <optional>

#include "app/camera.h"
#include "app/game_flow.h"
#include "app/start_up.h"
#include "resources/screen_images.h"
#include "world/game_over_banner.h"
#include "world/particle_field.h"
#include "world/playfield.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

namespace {

std::unique_ptr<FrameClock> theClock;

constexpr double secondsPerMillisecond = 0.001;

void clearBuffers() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

}  // namespace

FrameClock& FrameClock::instance()
{
    if (!theClock)
        theClock = std::make_unique<FrameClock>();
    return *theClock;
}

void FrameClock::release() { theClock.reset(); }

void FrameClock::initialise() { loadBeforeFirstFrame(); }

void FrameClock::loadBehindTitle()
{
    loadRestBehindTitle();
    running = true;
}

void drawPlayfield()
{
    Camera::instance().apply();
    ScreenImages::instance().drawBackground();
    rockField->draw();
    particleField->draw();
    gameOverBanner.draw();
}

void FrameClock::sample(int32_t elapsedMs)
{
    nowMs = elapsedMs;
    // Unsigned on purpose: a clock that goes backwards gives a huge step,
    // which the clamp below cuts like any stall.
    uint32_t sinceLastMs = static_cast<uint32_t>(nowMs) - static_cast<uint32_t>(lastMs);
    step = sinceLastMs * secondsPerMillisecond;
    if (step > maxFrameStep) {
        step = maxFrameStep;
        clearBuffers();
    }
    lastMs = nowMs;
}

void FrameClock::startPlay(int32_t elapsedMs)
{
    lastMs = elapsedMs;
    clearBuffers();
}

void FrameClock::tick() { stepPlayfield(static_cast<float>(step)); }

// Outside Game and Toy every frame starts on cleared buffers; in them the
// previous frame's picture is drawn over. Only the playfield's states tick.
// The bars beside a fitted picture are painted last, just before the swap.
void FrameClock::display(int32_t elapsedMs)
{
    glPushMatrix();
    sample(elapsedMs);
    std::optional<ScreenImage> screen = screenShownIn(gameState);
    if (!inPlay())
        clearBuffers();
    if (!screen && running)
        tick();
    if (screen)
        ScreenImages::instance().drawScreen(*screen);
    else
        drawPlayfield();
    Camera::instance().clearBars();
    glPopMatrix();
}
