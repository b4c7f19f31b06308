#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/camera.h"
#include "tests/gl_fixture.h"
#include "tests/playfield_fixture.h"

namespace {

constexpr int spriteCount = 18;

void compileSquare(GLuint list)
{
    glNewList(list, GL_COMPILE);
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    glEndList();
}

// Pointing along +x, so a half turn shows.
void compileArrowhead(GLuint list)
{
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, 0);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    glEndList();
}

// Untextured unit squares, one list per sprite, made once in the test window's
// context: what a draw puts on screen is then its colour and its transform.
// The particle is an arrowhead instead.
std::unique_ptr<SpriteBank> squareSpriteBank()
{
    static GLuint first = 0;
    static int32_t particleList = -1;
    if (first == 0) {
        first = glGenLists(spriteCount);
        for (GLuint list = first; list < first + spriteCount; ++list)
            compileSquare(list);
        particleList = handFilledSpriteBank(static_cast<int32_t>(first))->particle;
        compileArrowhead(static_cast<GLuint>(particleList));
    }
    auto bank = handFilledSpriteBank(static_cast<int32_t>(first));
    EXPECT_EQ(bank->particle, particleList);
    return bank;
}

// The whole playfield head-on on a black window, world units straight to pixels.
void viewWholeField()
{
    glViewport(0, 0, windowWidth, windowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-50, 50, 0, 75, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

std::array<int, 3> pixelAt(float x, float y)
{
    int px = static_cast<int>((x + 50) / 100 * windowWidth);
    int py = static_cast<int>(y / 75 * windowHeight);
    std::vector<unsigned char> rgba = readPixels(px, py, 1, 1);
    return {rgba[0], rgba[1], rgba[2]};
}

std::vector<unsigned char> wholeFrame() { return readPixels(0, 0, windowWidth, windowHeight); }

class PlayfieldDrawing : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        resetPlayfield(squareSpriteBank(), Toy);
        viewWholeField();
    }
    void TearDown() override { releasePlayfield(); }
};

Formation& formationAt(float x, float y, float collapseTimer)
{
    rockField->formations.push_back(std::make_shared<Formation>(
        Formation{x, y, 0, 6, collapseTimer, spriteBank->rock2, false}));
    return *rockField->formations.back();
}

// Everything a frame can show, each kind of record in each of its looks.
void busyPlayfield()
{
    addParticle(0, 37.5f, 100, 0, true);
    addParticle(10, 30, 60, -80, false);
    particleField->targets.push_back(Target{-20, 20, 8, 0, false});
    particleField->targets.push_back(Target{20, 20, 8, 1, true});
    addMassAt(-30, 60, 20);
    Mass& hovered = addMassAt(0, 60, 20);
    hovered.hovered = true;
    hovered.hoverTime = 0.1f;
    Mass& held = addMassAt(30, 60, 20);
    held.hovered = true;
    held.hoverTime = 1;
    held.grabbed = true;
    auto point = std::make_shared<Formation>(Formation{0, 10, 1, 1.2f, -1, spriteBank->rock1, false});
    rockField->rocks[0].formation = point;
    formationAt(-40, 10, -1);
    formationAt(-20, 10, 0.2f);
    formationAt(20, 10, 1.2f);
    formationAt(40, 10, 1.6f);
}

}  // namespace

TEST_F(PlayfieldDrawing, EveryDrawLeavesTheGlStateAsItFoundIt)
{
    openCountableEffects();
    struct Case {
        std::string name;
        std::function<void()> draw;
        bool setsState;  // a gathering formation sets nothing at all
    };
    const std::vector<Case> cases = {
        {"particle field", [] { particleField->draw(); }, true},
        {"rock field", [] { rockField->draw(); }, true},
        {"hovered mass", [] { particleField->masses[1].draw(); }, true},
        {"free rock", [] { rockField->rocks[1].draw(); }, true},
        {"recruited rock", [] { rockField->rocks[0].draw(); }, true},
        {"gathering formation", [] { rockField->formations[0]->draw(); }, false},
        {"imploding formation", [] { rockField->formations[1]->draw(); }, true},
        {"exploding formation", [] { rockField->formations[2]->draw(); }, true},
        {"finished formation", [] { rockField->formations[3]->draw(); }, true},
    };
    for (const Case& c : cases) {
        resetPlayfield(squareSpriteBank(), Toy);
        busyPlayfield();
        viewWholeField();
        glPushMatrix();
        const int depth = glInteger(GL_MODELVIEW_STACK_DEPTH);
        glColor4f(0.25f, 0.5f, 0.75f, 0.5f);
        c.draw();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
        EXPECT_EQ(glInteger(GL_MODELVIEW_STACK_DEPTH), depth) << c.name;
        EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_MODELVIEW) << c.name;
        EXPECT_FALSE(glEnabled(GL_TEXTURE_2D)) << c.name;
        EXPECT_FALSE(glEnabled(GL_BLEND)) << c.name;
        EXPECT_FALSE(glEnabled(GL_ALPHA_TEST)) << c.name;
        const std::vector<float> expected =
            c.setsState ? std::vector<float>{1, 1, 1, 1} : std::vector<float>{0.25f, 0.5f, 0.75f, 0.5f};
        EXPECT_EQ(glColor(), expected) << c.name;
        glPopMatrix();
    }
    stopEffects();
}

TEST_F(PlayfieldDrawing, ParticlesShowTheirTintAndLieUnderTheTargets)
{
    addParticle(0, 37.5f, 100, 0, true);
    addParticle(0, 20, 100, 0, false);
    addParticle(-30, 60, 100, 0, true);
    particleField->targets.push_back(Target{-30, 60, 8, 0, true});
    particleField->draw();
    EXPECT_EQ(pixelAt(0, 37.5f), (std::array<int, 3>{0, 204, 0}));
    EXPECT_EQ(pixelAt(0, 20), (std::array<int, 3>{255, 255, 0}));
    EXPECT_EQ(pixelAt(-30, 60), (std::array<int, 3>{255, 255, 255})) << "the lit target covers it";
}

TEST_F(PlayfieldDrawing, ATargetIsHalfTransparentUntilLit)
{
    particleField->targets.push_back(Target{-20, 20, 8, 0, false});
    particleField->targets.push_back(Target{20, 20, 8, 0, true});
    particleField->draw();
    const std::array<int, 3> unlit = pixelAt(-20, 20);
    EXPECT_NEAR(unlit[0], 128, 1);
    EXPECT_EQ(pixelAt(20, 20), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(PlayfieldDrawing, AParticleShowsItsLineOfMotionNotItsDirection)
{
    struct Case {
        Vec2 velocity;
        Vec2 reversed;
    };
    const Case cases[] = {
        {{100, 0}, {-100, 0}},
        {{60, 80}, {-60, -80}},
        {{80, -60}, {-80, 60}},
    };
    for (const Case& c : cases) {
        particleField->positions.clear();
        particleField->velocities.clear();
        particleField->tints.clear();
        addParticle(0, 37.5f, c.velocity.x, c.velocity.y);
        viewWholeField();
        particleField->draw();
        const std::vector<unsigned char> forward = wholeFrame();
        particleField->velocities[0] = c.reversed;
        viewWholeField();
        particleField->draw();
        EXPECT_TRUE(wholeFrame() == forward) << c.velocity.x << ", " << c.velocity.y;
    }
    EXPECT_EQ(pixelAt(0, 37.5f), (std::array<int, 3>{0, 204, 0}));
    EXPECT_EQ(pixelAt(0, 41), (std::array<int, 3>{0, 0, 0})) << "5 units long at most";
}

TEST_F(PlayfieldDrawing, ARecruitedRockIsStretchedAlongItsFlight)
{
    struct Case {
        bool recruited;
        Vec2 probe;  // offset from the rock
        bool covered;
    };
    const Case cases[] = {
        {false, {0.4f, 0}, true},  {false, {0.8f, 0}, false}, {false, {0, 0.4f}, true},
        {true, {0.8f, 0}, true},   {true, {0, 0.4f}, false},  {true, {0, 0.1f}, true},
    };
    for (const Case& c : cases) {
        resetPlayfield(squareSpriteBank(), Toy);
        placeRocks({{0, 37.5f}});
        if (c.recruited)
            rockField->startFormation(8, 37.5f);  // straight to the right
        viewWholeField();
        rockField->draw();
        const bool covered = pixelAt(c.probe.x, 37.5f + c.probe.y)[0] == 255;
        EXPECT_EQ(covered, c.covered)
            << (c.recruited ? "recruited" : "free") << " at " << c.probe.x << ", " << c.probe.y;
    }
}

TEST_F(PlayfieldDrawing, TheRingSoundPlaysOncePerHover)
{
    openCountableEffects();
    stopEffects();
    Mass& m = addMassAt(0, 30, 20);
    particleField->pointerMoved(0, 30);
    particleField->update(0.2f);
    particleField->draw();
    EXPECT_EQ(effectsPlaying(), 0) << "the ring is still closing";
    for (int frame = 0; frame < 5; ++frame) {
        particleField->update(0.05f);
        particleField->draw();
    }
    EXPECT_TRUE(m.ringSoundPlayed);
    EXPECT_EQ(effectsPlaying(), 1);

    particleField->pointerMoved(1, 30);  // moving inside restarts nothing
    particleField->update(0.1f);
    particleField->draw();
    EXPECT_EQ(effectsPlaying(), 1);

    particleField->pointerMoved(20, 30);
    particleField->pointerMoved(0, 30);
    for (int frame = 0; frame < 8; ++frame) {
        particleField->update(0.05f);
        particleField->draw();
    }
    EXPECT_EQ(effectsPlaying(), 2) << "entering again plays it again";
    stopEffects();
}

TEST_F(PlayfieldDrawing, AHeldMassShowsARedRing)
{
    Mass& m = addMassAt(0, 30, 20);
    particleField->pointerMoved(0, 30);
    particleField->update(1);
    particleField->grabMass(0, 30);
    particleField->draw();
    // The closed ring is 10 units across, drawn over the mass's 6-unit sprite.
    EXPECT_EQ(pixelAt(4, 30), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixelAt(0, 30), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixelAt(7, 30), (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(m.grabbed);
}

TEST_F(PlayfieldDrawing, TheImplosionSoundStartsOnceOnTheFirstFrameDrawn)
{
    openCountableEffects();
    stopEffects();
    placeRocks({{-10, 30.04f}});
    rockField->startFormation(-10, 30);
    testing::internal::CaptureStdout();
    rockField->update(0);
    testing::internal::GetCapturedStdout();
    std::shared_ptr<Formation> f = rockField->formations[0];
    ASSERT_FALSE(f->gathering());
    EXPECT_EQ(effectsPlaying(), 0) << "the sound waits for the first frame";
    for (int frame = 0; frame < 20; ++frame) {
        rockField->draw();
        EXPECT_EQ(effectsPlaying(), 1) << "frame " << frame;
        rockField->update(0.1f);
    }
    EXPECT_TRUE(f->soundPlayed);
    EXPECT_EQ(particleField->masses.size(), 1u);
    stopEffects();
}
