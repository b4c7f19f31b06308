#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/play_controls.h"
#include "tests/playfield_fixture.h"

namespace {

// A field in the middle of play: a mass at (0, 30), a target, a formation
// collapsing at (20, 50), and some particles.
void setUpPlay(GameState state)
{
    resetPlayfield(handFilledSpriteBank(), state);
    addMassAt(0, 30, 20);
    particleField->targets.push_back(Target{-10, 60, 8, 0.5f, true});
    for (int i = 0; i < 5; ++i)
        addParticle(-50 + 10.0f * static_cast<float>(i), 37.5f);
    rockField->startFormation(20, 50);
    rockField->formations[0]->collapseTimer = 0.5f;
    rockField->removeRock(0);  // a fresh field is told by its 500 rocks
}

enum class Event { LeftPressOnMass, LeftPressOnField, LeftRelease, RightPress, RightRelease, Move };

void send(Event event)
{
    switch (event) {
    case Event::LeftPressOnMass: playPointerButton(0.5f, 30, true, false, true); break;
    case Event::LeftPressOnField: playPointerButton(-30, 10, true, false, true); break;
    case Event::LeftRelease: playPointerButton(0.5f, 30, true, false, false); break;
    case Event::RightPress: playPointerButton(-30, 10, false, true, true); break;
    case Event::RightRelease: playPointerButton(-30, 10, false, true, false); break;
    case Event::Move: playPointerMoved(0.5f, 30); break;
    }
}

// What an event may do, as seen from outside.
struct Outcome {
    bool grabbed = false;         // the mass at (0, 30) is held
    bool formationStarted = false;
    bool fieldReset = false;
    bool hovered = false;
    GameState state;
    int32_t score = -1;
};

}  // namespace

class PlayControls : public ::testing::Test {
protected:
    void TearDown() override { releasePlayfield(); }
};

TEST_F(PlayControls, DoWhatTheStateAllowsForEachEvent)
{
    struct Case {
        GameState state;
        Event event;
        Outcome outcome;
    };
    const GameState menus[] = {Title, Choice, ToyInstructions, GameInstructions};
    std::vector<Case> cases = {
        {Game, Event::LeftPressOnMass, {true, false, false, false, Game, -1}},
        {Game, Event::LeftPressOnField, {false, true, false, false, Game, -1}},
        {Game, Event::LeftRelease, {false, false, false, false, Game, -1}},
        {Game, Event::RightPress, {false, false, false, false, Game, -1}},
        {Game, Event::RightRelease, {false, false, false, false, Game, -1}},
        {Game, Event::Move, {false, false, false, true, Game, -1}},
        {Toy, Event::LeftPressOnMass, {true, false, false, false, Toy, -1}},
        {Toy, Event::LeftPressOnField, {false, true, false, false, Toy, -1}},
        {Toy, Event::LeftRelease, {false, false, false, false, Toy, -1}},
        {Toy, Event::RightPress, {false, false, true, false, Toy, -1}},
        {Toy, Event::RightRelease, {false, false, false, false, Toy, -1}},
        {Toy, Event::Move, {false, false, false, true, Toy, -1}},
        {GameOver, Event::LeftPressOnMass, {false, false, false, false, GameOver, -1}},
        {GameOver, Event::LeftPressOnField, {false, false, false, false, GameOver, -1}},
        {GameOver, Event::LeftRelease, {false, false, false, false, GameOver, -1}},
        {GameOver, Event::RightPress, {false, false, true, false, Game, 0}},
        {GameOver, Event::RightRelease, {false, false, false, false, GameOver, -1}},
        {GameOver, Event::Move, {false, false, false, false, GameOver, -1}},
    };
    for (GameState menu : menus) {
        for (Event event : {Event::LeftPressOnMass, Event::LeftPressOnField, Event::LeftRelease,
                            Event::RightPress, Event::RightRelease, Event::Move})
            cases.push_back({menu, event, {false, false, false, false, menu, -1}});
    }
    for (const Case& c : cases) {
        setUpPlay(c.state);
        send(c.event);
        const std::string what = "state " + std::to_string(c.state) + " event " +
                                 std::to_string(static_cast<int>(c.event));
        const Outcome& o = c.outcome;
        EXPECT_EQ(gameState, o.state) << what;
        EXPECT_EQ(score, o.score) << what;
        EXPECT_EQ(rockField->rockCount(), o.fieldReset ? 500 : 499) << what;
        if (o.fieldReset) {
            EXPECT_TRUE(rockField->formations.empty()) << what;
            EXPECT_TRUE(particleField->masses.empty()) << what;
            continue;
        }
        ASSERT_EQ(particleField->masses.size(), 1u) << what;
        EXPECT_EQ(particleField->masses[0].grabbed, o.grabbed) << what;
        EXPECT_EQ(particleField->grabbedIndex, o.grabbed ? 0 : -1) << what;
        EXPECT_EQ(particleField->masses[0].hovered, o.hovered) << what;
        EXPECT_EQ(rockField->formations.size(), o.formationStarted ? 2u : 1u) << what;
    }
}

TEST_F(PlayControls, ALeftReleaseEndsTheDrag)
{
    setUpPlay(Game);
    send(Event::LeftPressOnMass);
    playPointerMoved(10.5f, 40);
    EXPECT_EQ(particleField->masses[0].x, 10.0f);
    send(Event::LeftRelease);
    EXPECT_EQ(particleField->grabbedIndex, -1);
    EXPECT_FALSE(particleField->masses[0].grabbed);
    playPointerMoved(-20, 20);
    EXPECT_EQ(particleField->masses[0].x, 10.0f);
}

TEST_F(PlayControls, TheToyResetRenewsTheRocksAndMassesOnly)
{
    setUpPlay(Toy);
    send(Event::LeftPressOnMass);  // the reset ends a drag in progress
    const std::vector<Vec2> particles = particleField->positions;
    const Target target = particleField->targets[0];
    std::weak_ptr<Formation> collapsing = rockField->formations[0];

    send(Event::RightPress);
    EXPECT_EQ(gameState, Toy);
    EXPECT_EQ(score, -1);
    EXPECT_TRUE(particleField->masses.empty());
    EXPECT_EQ(particleField->grabbedIndex, -1);
    EXPECT_EQ(rockField->rockCount(), 500);
    EXPECT_TRUE(rockField->formations.empty());
    EXPECT_TRUE(collapsing.expired()) << "the old field goes with its formations";
    ASSERT_EQ(particleField->positions.size(), particles.size());
    for (size_t i = 0; i < particles.size(); ++i)
        EXPECT_EQ(particleField->positions[i].x, particles[i].x);
    ASSERT_EQ(particleField->targets.size(), 1u);
    EXPECT_EQ(particleField->targets[0].x, target.x);
    EXPECT_EQ(particleField->targets[0].litTime, target.litTime);

    playPointerMoved(10, 10);  // nothing is held any more
    for (int i = 0; i < 30; ++i) {
        particleField->update(0.1f);
        rockField->update(0.1f);
    }
    EXPECT_TRUE(particleField->masses.empty()) << "the old collapse must not produce a mass";
}

TEST_F(PlayControls, ARightPressAfterTheGameStartsANewOne)
{
    setUpPlay(GameOver);
    score = 12;
    const size_t particleCount = particleField->positions.size();
    const Target target = particleField->targets[0];
    rockField->rocks.resize(20);

    send(Event::RightPress);
    EXPECT_EQ(gameState, Game);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(rockField->rockCount(), 500);
    EXPECT_TRUE(rockField->formations.empty());
    EXPECT_TRUE(particleField->masses.empty());
    EXPECT_EQ(particleField->positions.size(), particleCount);
    ASSERT_EQ(particleField->targets.size(), 1u);
    EXPECT_EQ(particleField->targets[0].x, target.x);
    EXPECT_EQ(particleField->targets[0].y, target.y);

    // The kept target means the new game's first tick places none.
    particleField->update(0.016f);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(gameState, Game);
    for (int i = 0; i < 30; ++i) {
        particleField->update(0.1f);
        rockField->update(0.1f);
    }
    EXPECT_TRUE(particleField->masses.empty());
}
