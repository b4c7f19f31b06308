#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <memory>

#include "app/glut_glue.h"
#include "app/start_up.h"
#include "resources/bitmap_font.h"
#include "resources/screen_images.h"
#include "resources/sprite_bank.h"
#include "sound/audio_output.h"
#include "sound/sound_bank.h"
#include "tests/gl_fixture.h"
#include "tests/glue_state.h"
#include "tests/pulled_sound.h"
#include "world/numeric.h"
#include "world/particle_field.h"
#include "world/rock_field.h"
#include "world/shared_state.h"

namespace {

using Teardown = GlTest;

// The close callback runs the teardown once; every callback that can
// still arrive afterwards must leave the released objects alone.
TEST_F(Teardown, ReleasesTheWorldAndLaterCallbacksTouchNothing)
{
    needsSeed = false;
    spriteBank = std::make_unique<SpriteBank>();
    particleField = std::make_unique<ParticleField>();
    rockField = std::make_unique<RockField>();
    gameState = Game;
    idleCallback();
    displayCallback();
    ASSERT_FALSE(teardownDone());

    closeCallback();
    EXPECT_TRUE(teardownDone());
    EXPECT_EQ(spriteBank, nullptr);
    EXPECT_EQ(particleField, nullptr);
    EXPECT_EQ(rockField, nullptr);

    idleCallback();
    displayCallback();
    mouseCallback(GLUT_LEFT_BUTTON, GLUT_DOWN, 500, 400);
    mouseCallback(GLUT_LEFT_BUTTON, GLUT_UP, 500, 400);
    motionCallback(10, 10);
    passiveMotionCallback(20, 20);
    closeCallback();
    EXPECT_EQ(particleField, nullptr);
    EXPECT_EQ(rockField, nullptr);
    EXPECT_EQ(gameState, Game);
}

// What the start-up loads besides the play objects goes at the teardown too:
// the GL names of the screens and the font are deleted and the sound output
// is closed.
TEST_F(Teardown, ReleasesTheScreensTheFontAndTheSounds)
{
    needsSeed = false;
    spriteBank = std::make_unique<SpriteBank>();
    particleField = std::make_unique<ParticleField>();
    rockField = std::make_unique<RockField>();
    auto& screens = ScreenImages::instance();
    PngPrefetch noneDecodedAhead;
    screens.loadTitle(noneDecodedAhead);
    screens.loadOthers(noneDecodedAhead);
    auto& font = BitmapFont::instance();
    font.init("./fonts/BEWARE__.TTF", 48);
    ASSERT_TRUE(soundtest::openPulledOutput());
    auto& sounds = SoundBank::instance();
    sounds.init();
    sounds.playMusic("./audio/backgroundmusic.mp3");
    ASSERT_NE(sounds.samples[Plink], 0u) << "no output opened";
    ASSERT_EQ(glIsList(static_cast<GLuint>(screens.titleList)), GL_TRUE);
    ASSERT_EQ(glIsList(font.listBase + 'A'), GL_TRUE);
    // The title's list binds the title's texture, which stays bound after it.
    glBindTexture(GL_TEXTURE_2D, 0);
    glCallList(static_cast<GLuint>(screens.titleList));
    auto titleTexture = static_cast<GLuint>(glInteger(GL_TEXTURE_BINDING_2D));
    ASSERT_EQ(glIsTexture(titleTexture), GL_TRUE);
    GLuint glyphTexture = font.textures.at('A');
    GLuint glyphList = font.listBase + 'A';

    tearDown();
    EXPECT_EQ(spriteBank, nullptr);
    EXPECT_EQ(rockField, nullptr);
    EXPECT_EQ(screens.titleList, -1);
    EXPECT_TRUE(screens.textures.empty());
    EXPECT_EQ(glIsList(glyphList), GL_FALSE);
    EXPECT_EQ(glIsTexture(glyphTexture), GL_FALSE);
    EXPECT_EQ(glIsTexture(titleTexture), GL_FALSE);
    EXPECT_TRUE(font.textures.empty());
    EXPECT_EQ(sounds.music, 0u);
    EXPECT_EQ(sounds.samples[Plink], 0u);
    // A readable sample loads only on an open output.
    EXPECT_EQ(loadSample(sourcePath("audio/plink.wav").c_str()), 0u) << "the output is still open";
}

}  // namespace
