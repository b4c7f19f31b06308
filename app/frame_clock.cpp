#include "app/frame_clock.h"

#include <GL/gl.h>

#include <memory>
#include <optional>

#include "app/camera.h"
#include "app/game_flow.h"
#include "resources/bitmap_font.h"
#include "resources/screen_images.h"
#include "resources/sound_bank.h"
#include "resources/sprite_bank.h"
#include "world/game_over_banner.h"
#include "world/particle_field.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

namespace {

std::unique_ptr<FrameClock> theClock;

constexpr double secondsPerMillisecond = 0.001;
const char* const musicPath = "./audio/backgroundmusic.mp3";

void clearBuffers() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

}  // namespace

FrameClock& FrameClock::instance()
{
    if (!theClock)
        theClock = std::make_unique<FrameClock>();
    return *theClock;
}

void FrameClock::release() { theClock.reset(); }

void drawPlayfield()
{
    Camera::instance().apply();
    ScreenImages::instance().drawBackground();
    rockField->draw();
    particleField->draw();
    gameOverBanner.draw();
}

void setFixedGlState()
{
    glShadeModel(GL_FLAT);
    glPolygonMode(GL_FRONT, GL_FILL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glClearColor(1, 1, 1, 1);
}

// The order matters: everything here needs the GL context of the window the
// entry created; the sprite bank must exist before any rock field, and the
// particle field before the rock field reads it in its first update.
void FrameClock::initialise()
{
    setFixedGlState();
    auto& screens = ScreenImages::instance();
    screens.load();
    screens.setRect(75, 50, 0, -50);
    auto& sounds = SoundBank::instance();
    sounds.init();
    BitmapFont::instance().init("./fonts/BEWARE__.TTF", 48);
    spriteBank = std::make_unique<SpriteBank>();
    particleField = std::make_unique<ParticleField>();
    rockField = std::make_unique<RockField>();
    sounds.playMusic(musicPath);
    startAtTitle();
    running = true;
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

void FrameClock::tick()
{
    float seconds = static_cast<float>(step);
    particleField->update(seconds);
    endPlayWhenFieldIsSpent();
    rockField->update(seconds);
}

// Outside Game and Toy every frame starts on cleared buffers; in them the
// previous frame's picture is drawn over. Only the playfield's states tick.
// The bars beside a fitted picture are painted last, just before the swap.
void FrameClock::display(int32_t elapsedMs)
{
    glPushMatrix();
    sample(elapsedMs);
    std::optional<ScreenImage> screen = screenShownIn(gameState);
    if (gameState != Game && gameState != Toy)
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
