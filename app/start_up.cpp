#include "app/start_up.h"

#include <GL/gl.h>

#include <memory>

#include "app/game_flow.h"
#include "resources/bitmap_font.h"
#include "resources/screen_images.h"
#include "resources/sprite_bank.h"
#include "sound/sound_bank.h"
#include "world/particle_field.h"
#include "world/play_constants.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

namespace {

const char* const musicPath = "./audio/backgroundmusic.mp3";

// Made before the toolkit starts; the screens' loads take their images from it.
PngPrefetch screenDecodes;

}  // namespace

void decodeScreenImagesAhead() { screenDecodes = ScreenImages::prefetch(); }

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

// Only what the first frame shows, so the window has its title soon; and the
// font, so that a font that fails ends the program before anything is drawn.
// Everything here needs the GL context of the window the entry created.
void loadBeforeFirstFrame()
{
    setFixedGlState();
    auto& screens = ScreenImages::instance();
    screens.loadTitle(screenDecodes);
    screens.setRect(fieldTop, fieldRight, fieldBottom, fieldLeft);
    BitmapFont::instance().init("./fonts/BEWARE__.TTF", 48);
    startAtTitle();
}

// The order matters: the sprite bank must exist before any rock field, and
// the particle field before the rock field reads it in its first update.
void loadRestBehindTitle()
{
    ScreenImages::instance().loadOthers(screenDecodes);
    auto& sounds = SoundBank::instance();
    sounds.init();
    spriteBank = std::make_unique<SpriteBank>();
    particleField = std::make_unique<ParticleField>();
    rockField = std::make_unique<RockField>();
    sounds.playMusic(musicPath);
}

// The start-up's loads in reverse, the five screens together; every one
// needs the GL context still. After a font failure only the title is there.
void tearDown()
{
    rockField.reset();
    particleField.reset();
    spriteBank.reset();
    SoundBank::instance().release();
    ScreenImages::instance().release();
    BitmapFont::instance().release();
}
