// A long headless run of the playfield under scripted random play: formations,
// hovers, drags that swallow rocks, toy resets, games played down to their end
// and restarted, new sessions through the menus. After every tick the world
// must still be whole: no position that is not a number, never more than
// 1000 particles, a grabbed index that names a mass, and every formation
// record alive exactly as long as the formation list or a rock refers to it.
// Memory must stay flat. ORBIVANE_SOAK_TICKS sets the length (scripts/soak
// runs a million ticks); the suite runs a short one. ORBIVANE_SOAK_TRACE
// names a file for digests, eight bytes little-endian each, so that two
// machines' runs can be compared record by record (scripts/cross-arch):
// first the pointer mapping of every window pixel, then the frame clock's
// step for every whole millisecond up to the longest, then the playfield
// after every tick.

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/camera.h"
#include "app/frame_clock.h"
#include "app/game_flow.h"
#include "app/play_controls.h"
#include "app/pointer_input.h"
#include "tests/playfield_digest.h"
#include "tests/playfield_fixture.h"
#include "world/play_constants.h"
#include "world/playfield.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORBIVANE_SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORBIVANE_SOAK_UNDER_ASAN 1
#endif
#endif

#ifdef ORBIVANE_SOAK_UNDER_ASAN
// From the sanitizer runtime (gcc's and clang's alike); gcc ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr long suiteTicks = 50000;
constexpr unsigned soakSeed = 8;

// Frame steps, seconds: a busy frame of a millisecond (one birth a tick, so
// the stream fills to its 1000), a common 60 Hz frame, a slow one, and the
// clamp's 0.12.
constexpr float fineStep = 0.001f;
constexpr float frameStep = 1.0f / 60;
constexpr float slowStep = 0.05f;
constexpr float clampedStep = 0.12f;

// The play controls only ever see points in the visible field, since the
// pointer is clamped to the window before it is mapped.
constexpr float wearingX = -44;         // a point on the straight stream near the emitter
constexpr float gridSpacing = 10;       // a click every 10 units recruits every free rock
constexpr long sweepBudget = 60000;     // ticks a game may take to be played down to its end
constexpr long memoryWarmUpTicks = 20000;

long soakTicks()
{
    const char* text = std::getenv("ORBIVANE_SOAK_TICKS");
    if (text == nullptr)
        return suiteTicks;
    long ticks = std::atol(text);
    return ticks > 0 ? ticks : suiteTicks;
}

// Every window pixel's world point, in the window's own size and in two
// that fit the picture between bars (beside it, above and below it).
uint64_t pointerMappingDigest()
{
    constexpr int32_t windowSizes[][2] = {{1024, 768}, {1920, 1080}, {800, 900}};
    auto& camera = Camera::instance();
    auto& pointer = PointerState::instance();
    const PictureFit keptFit = camera.fit;
    const PointerState keptPointer = pointer;
    PlayfieldDigest digest;
    for (const auto& size : windowSizes) {
        camera.fit = PictureFit::forWindow(size[0], size[1]);
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x) {
                pointer.mapFromWindow(x, y);
                digest.add(pointer.worldX);
                digest.add(pointer.worldY);
            }
    }
    camera.fit = keptFit;
    pointer = keptPointer;
    return digest.value;
}

// The step of every whole millisecond up to the longest, which stands (a
// longer one is cut to the constant and clears the screen, a GL call).
uint64_t frameStepDigest()
{
    constexpr int32_t longestStepMs = 120;
    constexpr int32_t someTimeMs = 987654;
    FrameClock clock;
    PlayfieldDigest digest;
    for (int32_t ms = 0; ms <= longestStepMs; ++ms) {
        clock.lastMs = someTimeMs;
        clock.sample(someTimeMs + ms);
        digest.add(clock.step);
        digest.add(static_cast<float>(clock.step));
    }
    return digest.value;
}

// The digests to ORBIVANE_SOAK_TRACE's file when it is set.
class Trace {
public:
    Trace()
    {
        const char* path = std::getenv("ORBIVANE_SOAK_TRACE");
        if (path == nullptr)
            return;
        file.open(path, std::ios::binary | std::ios::trunc);
        write(pointerMappingDigest());
        write(frameStepDigest());
    }

    void afterTick()
    {
        if (file.is_open())
            write(PlayfieldDigest::ofPlayfield());
    }

private:
    void write(uint64_t digest)
    {
        char bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<char>((digest >> (8 * i)) & 0xffu);
        file.write(bytes, sizeof bytes);
    }

    std::ofstream file;
};

// Bytes the program holds on the heap. AddressSanitizer keeps freed blocks
// aside for a while, so under it the resident size grows by design and only
// its own count of live bytes tells whether the game keeps what it frees.
long liveHeapBytes()
{
#ifdef ORBIVANE_SOAK_UNDER_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<long>(mallinfo2().uordblks);
#endif
}

// Resident and peak resident memory of the process from the kernel, and the
// live heap.
struct Memory {
    long residentKb = 0;
    long peakKb = 0;
    long heapBytes = 0;
};

Memory memoryNow()
{
    Memory memory;
    memory.heapBytes = liveHeapBytes();
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string key;
        long value = 0;
        fields >> key >> value;
        if (key == "VmRSS:")
            memory.residentKb = value;
        if (key == "VmHWM:")
            memory.peakKb = value;
    }
    return memory;
}

struct Figures {
    long ticks = 0;
    long formationsStarted = 0;
    long grabs = 0;
    long rocksSwallowed = 0;
    long toyResets = 0;
    long gameOvers = 0;
    long restarts = 0;
    long sessions = 0;
    long formationsReleased = 0;
    size_t mostParticles = 0;
    size_t mostMasses = 0;
    size_t mostLiveFormations = 0;
    Memory start;
    Memory end;
};

// Every formation record the soak saw created, held weakly: a record must be
// released as soon as neither the list nor a rock refers to it, and no rock
// may refer to one it never saw created.
class FormationLedger {
public:
    void created(const std::shared_ptr<Formation>& formation) { records.push_back(formation); }

    // Empty when the records and their owners agree, else what went wrong.
    std::string audit(const RockField& field, Figures& figures)
    {
        owners.clear();
        for (const auto& formation : field.formations)
            ++owners[formation.get()];
        for (const Rock& rock : field.rocks)
            if (rock.formation)
                ++owners[rock.formation.get()];
        size_t before = records.size();
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [](const std::weak_ptr<Formation>& r) { return r.expired(); }),
                      records.end());
        figures.formationsReleased += static_cast<long>(before - records.size());
        figures.mostLiveFormations = std::max(figures.mostLiveFormations, records.size());
        for (const auto& record : records) {
            std::shared_ptr<Formation> formation = record.lock();
            long held = formation.use_count() - 1;  // less the lock just taken
            auto known = owners.find(formation.get());
            long accounted = known == owners.end() ? 0 : known->second;
            if (held != accounted)
                return describe(*formation, held, accounted);
        }
        if (owners.size() != records.size())
            return "a rock or the list refers to a formation record never seen created";
        return "";
    }

private:
    static std::string describe(const Formation& f, long held, long accounted)
    {
        std::ostringstream text;
        text << "the formation at " << f.x << ", " << f.y << " is held " << held
             << " times, but the list and the rocks refer to it " << accounted << " times";
        return text.str();
    }

    std::vector<std::weak_ptr<Formation>> records;
    std::unordered_map<const Formation*, long> owners;
};

bool isNumber(float value) { return !std::isnan(value); }

std::string breachOfTheWorld()
{
    const ParticleField& field = *particleField;
    if (field.positions.size() > maxParticles)
        return "more than 1000 particles: " + std::to_string(field.positions.size());
    if (field.velocities.size() != field.positions.size() || field.tints.size() != field.positions.size())
        return "particle arrays of different lengths";
    for (size_t i = 0; i < field.positions.size(); ++i) {
        const Vec2& p = field.positions[i];
        const Vec2& v = field.velocities[i];
        if (!isNumber(p.x) || !isNumber(p.y) || !isNumber(v.x) || !isNumber(v.y))
            return "particle " + std::to_string(i) + " is not a number";
    }
    if (field.grabbedIndex != -1 &&
        (field.grabbedIndex < 0 || static_cast<size_t>(field.grabbedIndex) >= field.masses.size()))
        return "grabbedIndex " + std::to_string(field.grabbedIndex) + " with " +
               std::to_string(field.masses.size()) + " masses";
    for (const Mass& m : field.masses)
        if (!isNumber(m.x) || !isNumber(m.y) || !(m.size > 0) || !isNumber(m.hoverTime))
            return "a mass at " + std::to_string(m.x) + ", " + std::to_string(m.y) +
                   " of size " + std::to_string(m.size);
    if (field.targets.size() > 1)
        return std::to_string(field.targets.size()) + " targets at once";
    for (const Target& t : field.targets)
        if (!isNumber(t.x) || !isNumber(t.y) || !isNumber(t.litTime))
            return "a target is not a number";
    if (rockField->rockCount() > rocksPerField)
        return std::to_string(rockField->rockCount()) + " rocks";
    for (const Rock& rock : rockField->rocks)
        if (!isNumber(rock.x) || !isNumber(rock.y))
            return "a rock is not a number";
    if (gameState < Title || gameState > GameOver)
        return "game state " + std::to_string(gameState);
    return "";
}

// The scripted player: it moves, clicks, drags and resets the way a person
// at the window could, through the play controls, with its own random
// sequence so that the game's draws stay the game's.
class Player {
public:
    explicit Player(FormationLedger& ledger, Figures& figures)
        : ledger(ledger), figures(figures), random(soakSeed)
    {
    }

    // The next frame step and the events before it.
    float act()
    {
        if (gameState == GameOver)
            return afterGameOver();
        if (sweeping)
            return sweep();
        if (--ticksUntilNewRound <= 0)
            return startRound();
        wander();
        return step;
    }

    // A new session, as the game starts it: fresh world objects, and the
    // mode the instruction screen's press leaves (the menu screens before it
    // tick nothing).
    void newSession(GameState mode)
    {
        releaseButtons();
        sweeping = false;
        rockField.reset();
        particleField.reset();
        particleField = std::make_unique<ParticleField>();
        rockField = std::make_unique<RockField>();
        score = -1;
        gameState = mode;
        ++figures.sessions;
        ticksUntilNewRound = roundLength();
    }

private:
    float chance() { return std::uniform_real_distribution<float>(0, 1)(random); }
    float between(float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); }
    long roundLength() { return std::uniform_int_distribution<long>(3000, 8000)(random); }
    // Each draw is a statement of its own: the order in which a call's
    // arguments are evaluated is the compiler's to choose, and GCC for arm64
    // and s390x chooses another than for amd64, which played another game.
    Vec2 anywhereOnTheField()
    {
        float x = between(fieldLeft, fieldRight);
        float y = between(fieldBottom, fieldTop);
        return Vec2{x, y};
    }
    Vec2 nudge(float reach)
    {
        float dx = between(-reach, reach);
        float dy = between(-reach, reach);
        return Vec2{dx, dy};
    }

    void moveTo(Vec2 point)
    {
        pointerX = std::clamp(point.x, fieldLeft, fieldRight);
        pointerY = std::clamp(point.y, fieldBottom, fieldTop);
        playPointerMoved(pointerX, pointerY);
    }
    void moveBy(Vec2 offset) { moveTo(Vec2{pointerX + offset.x, pointerY + offset.y}); }

    void leftPress()
    {
        size_t formationsBefore = rockField->formations.size();
        playPointerButton(pointerX, pointerY, true, false, true);
        leftDown = true;
        if (particleField->grabbedIndex != -1)
            ++figures.grabs;
        if (rockField->formations.size() > formationsBefore) {
            ledger.created(rockField->formations.back());
            ++figures.formationsStarted;
        }
    }

    void leftRelease()
    {
        playPointerButton(pointerX, pointerY, true, false, false);
        leftDown = false;
        dragTicks = 0;
        shiftHeld = false;
    }

    void rightClick()
    {
        GameState before = gameState;
        playPointerButton(pointerX, pointerY, false, true, true);
        playPointerButton(pointerX, pointerY, false, true, false);
        if (before == Toy)
            ++figures.toyResets;
        if (before == GameOver)
            ++figures.restarts;
    }

    void releaseButtons()
    {
        if (leftDown)
            leftRelease();
    }

    // A move with the button down drags; in Toy only Shift alone lets the
    // dragged mass swallow rocks, as the pointer input decides it per move.
    void dragStep()
    {
        shiftHeld = shiftDrag;
        int32_t rocksBefore = rockField->rockCount();
        Vec2 jitter = nudge(1.5f);
        moveTo(Vec2{pointerX + jitter.x + dragPull, pointerY + jitter.y});
        figures.rocksSwallowed += rocksBefore - rockField->rockCount();
        if (--dragTicks <= 0)
            leftRelease();
    }

    void pressOnAMassOrField()
    {
        const auto& masses = particleField->masses;
        if (!masses.empty() && chance() < 0.6f) {
            const Mass& m = masses[std::uniform_int_distribution<size_t>(0, masses.size() - 1)(random)];
            moveTo(Vec2{m.x, m.y});
        } else {
            moveTo(anywhereOnTheField());
        }
        leftPress();
        dragTicks = std::uniform_int_distribution<int>(1, 300)(random);
        dragPull = between(-0.5f, 0.5f);
        shiftDrag = chance() < 0.5f;
    }

    void wander()
    {
        if (leftDown) {
            dragStep();
            return;
        }
        float roll = chance();
        if (roll < 0.01f)
            pressOnAMassOrField();
        else if (roll < 0.0105f)
            rightClick();
        else if (roll < 0.3f)
            moveBy(nudge(2));
        else if (roll < 0.31f)
            moveTo(anywhereOnTheField());
    }

    // A round ends in a new stretch of play with a new frame step; a game is
    // sometimes played down to its end, and now and then a new session starts.
    // Rounds follow a fixed cycle so that even a short soak sees each kind:
    // a game in fine steps (the stream fills), that game played to its end,
    // toy mode (right clicks reset it) at 60 Hz, then at random and clamped
    // steps. Their lengths and everything within them are random.
    float startRound()
    {
        releaseButtons();
        ticksUntilNewRound = roundLength();
        switch (round++ % 5) {
        case 0:
            newSession(Game);
            step = fineStep;
            break;
        case 1:
            if (gameState == Game)
                beginSweep();
            break;
        case 2:
            newSession(Toy);
            step = frameStep;
            break;
        case 3:
            step = between(fineStep / 2, clampedStep);
            break;
        default:
            step = chance() < 0.5f ? slowStep : clampedStep;
            break;
        }
        return step;
    }

    // Playing a game to its end: clicks over the whole field gather every
    // free rock, then each mass is dragged onto the stream until it wears away.
    void beginSweep()
    {
        sweeping = true;
        sweepTicks = 0;
        gridX = fieldLeft;
        gridY = fieldBottom;
    }

    float sweep()
    {
        if (++sweepTicks > sweepBudget || gameState != Game) {
            releaseButtons();
            sweeping = false;
            return frameStep;
        }
        if (gridY <= fieldTop)
            return clickNextGridPoint();
        if (anyFormationCollapsing())
            return frameStep;
        if (!particleField->masses.empty())
            return wearMasses();
        if (anyRockFlying())
            return frameStep;
        // Rocks under a mass were grabbed at rather than gathered: again.
        gridY = fieldBottom;
        return frameStep;
    }

    // A formation that recruited too few rocks gathers for ever; only the
    // collapsing ones are worth waiting for.
    static bool anyFormationCollapsing()
    {
        const auto& formations = rockField->formations;
        return std::any_of(formations.begin(), formations.end(),
                           [](const auto& f) { return !f->gathering(); });
    }

    static bool anyRockFlying()
    {
        const auto& rocks = rockField->rocks;
        return std::any_of(rocks.begin(), rocks.end(), [](const Rock& r) { return r.formation != nullptr; });
    }

    float clickNextGridPoint()
    {
        moveTo(Vec2{gridX, gridY});
        leftPress();
        leftRelease();
        gridX += gridSpacing;
        if (gridX > fieldRight) {
            gridX = fieldLeft;
            gridY += gridSpacing;
        }
        return frameStep;
    }

    // Held on the stream with fine steps, so that every particle passes
    // through the core; the drag ends when the mass is worn away.
    float wearMasses()
    {
        const auto& masses = particleField->masses;
        if (leftDown && particleField->grabbedIndex == -1)
            leftRelease();
        if (!leftDown && !masses.empty()) {
            moveTo(Vec2{masses.front().x, masses.front().y});
            leftPress();
            moveTo(Vec2{wearingX, emitterY});
        }
        return fineStep;
    }

    // The field goes on under the banner for a while before the right click.
    float afterGameOver()
    {
        if (!gameOverSeen) {
            gameOverSeen = true;
            releaseButtons();
            sweeping = false;
            ++figures.gameOvers;
            ticksUntilRestart = std::uniform_int_distribution<int>(1, 2000)(random);
        }
        if (--ticksUntilRestart > 0)
            return frameStep;
        rightClick();
        gameOverSeen = false;
        ticksUntilNewRound = roundLength();
        return frameStep;
    }

    FormationLedger& ledger;
    Figures& figures;
    std::mt19937 random;
    float pointerX = 0;
    float pointerY = 0;
    bool leftDown = false;
    int dragTicks = 0;
    float dragPull = 0;  // world units a drag drifts right per move
    bool shiftDrag = false;
    float step = frameStep;
    long round = 0;
    long ticksUntilNewRound = 0;
    int ticksUntilRestart = 0;
    bool gameOverSeen = false;
    bool sweeping = false;
    long sweepTicks = 0;
    float gridX = 0;
    float gridY = 0;
};

// Each formation writes its console line; thousands of them say nothing here.
struct ConsoleSilenced {
    std::streambuf* console = std::cout.rdbuf(nullptr);
    ConsoleSilenced() = default;
    ConsoleSilenced(const ConsoleSilenced&) = delete;
    ConsoleSilenced& operator=(const ConsoleSilenced&) = delete;
    ~ConsoleSilenced()
    {
        std::cout.rdbuf(console);
        std::cout.clear();
    }
};

class PlayfieldSoak : public ::testing::Test {
protected:
    void SetUp() override { resetPlayfield(handFilledSpriteBank(), Game); }
    void TearDown() override { releasePlayfield(); }
};

// Ticks the world as the frame does in the play states; empty when every
// tick left it whole, else what broke first.
std::string soak(long ticks, Figures& figures)
{
    FormationLedger ledger;
    Player player(ledger, figures);
    ConsoleSilenced quiet;
    Trace trace;
    for (long tick = 0; tick < ticks; ++tick) {
        float dt = player.act();
        if (!screenShownIn(gameState))
            stepPlayfield(dt);
        trace.afterTick();
        std::string breach = breachOfTheWorld();
        if (breach.empty())
            breach = ledger.audit(*rockField, figures);
        if (!breach.empty())
            return "tick " + std::to_string(tick) + ": " + breach;
        figures.mostParticles = std::max(figures.mostParticles, particleField->positions.size());
        figures.mostMasses = std::max(figures.mostMasses, particleField->masses.size());
        if (tick + 1 == std::min(memoryWarmUpTicks, ticks))
            figures.start = memoryNow();
        figures.ticks = tick + 1;
    }
    figures.end = memoryNow();
    return "";
}

void report(const Figures& figures, long ticks)
{
    std::cout << "soak: " << figures.ticks << " ticks; " << figures.formationsStarted
              << " formations started, " << figures.formationsReleased << " of their records released; "
              << figures.grabs << " grabs, " << figures.rocksSwallowed << " rocks swallowed; "
              << figures.toyResets << " toy resets, " << figures.gameOvers << " games played to their end, "
              << figures.restarts << " restarts, " << figures.sessions << " sessions; at most "
              << figures.mostParticles << " particles, " << figures.mostMasses << " masses, "
              << figures.mostLiveFormations << " live formation records\n"
              << "soak memory: resident " << figures.start.residentKb << " kB after "
              << std::min(memoryWarmUpTicks, ticks) << " ticks, " << figures.end.residentKb
              << " kB at the end; peak " << figures.start.peakKb << " kB then, "
              << figures.end.peakKb << " kB at the end; live heap " << figures.start.heapBytes
              << " bytes then, " << figures.end.heapBytes << " bytes at the end" << std::endl;
}

TEST_F(PlayfieldSoak, EveryTickLeavesAWholeWorldAndMemoryStaysFlat)
{
    const long ticks = soakTicks();
    Figures figures;
    std::string breach = soak(ticks, figures);
    report(figures, ticks);
    ASSERT_TRUE(breach.empty()) << breach;

    // The play reached every path it is meant to drive.
    EXPECT_GT(figures.formationsStarted, 0);
    EXPECT_GT(figures.grabs, 0);
    EXPECT_GT(figures.rocksSwallowed, 0);
    EXPECT_GT(figures.toyResets, 0);
    EXPECT_GT(figures.gameOvers, 0);
    EXPECT_GT(figures.restarts, 0);
    EXPECT_EQ(figures.mostParticles, maxParticles) << "the stream never filled";
    // Particles and rocks have fixed bounds, and every formation record goes
    // at the latest with its field, so after the warm-up the heap must not
    // keep growing: one record kept a formation would show over a long run.
    constexpr long heapSlackBytes = 256 * 1024;
    EXPECT_LE(figures.end.heapBytes, figures.start.heapBytes + heapSlackBytes);
#ifndef ORBIVANE_SOAK_UNDER_ASAN
    constexpr long slackKb = 4096;
    EXPECT_LE(figures.end.residentKb, figures.start.residentKb + slackKb);
    EXPECT_LE(figures.end.peakKb, figures.start.peakKb + slackKb);
#endif
}

// The audit must see a record that outlives its owners, or a flat soak
// would prove nothing about formation records.
TEST_F(PlayfieldSoak, TheLedgerNoticesARecordHeldPastTheListAndItsRocks)
{
    Figures figures;
    FormationLedger ledger;
    rockField->startFormation(0, 30);
    ledger.created(rockField->formations.back());
    EXPECT_EQ(ledger.audit(*rockField, figures), "");
    std::shared_ptr<Formation> stray = rockField->formations.back();  // an owner the game never had
    rockField->formations.clear();
    for (Rock& rock : rockField->rocks)
        rock.formation.reset();
    EXPECT_NE(ledger.audit(*rockField, figures), "");
    stray.reset();
    EXPECT_EQ(ledger.audit(*rockField, figures), "");
    EXPECT_EQ(figures.formationsReleased, 1);
}

}  // namespace
