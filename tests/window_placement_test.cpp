#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/camera.h"
#include "app/window_icon.h"
#include "desktop/window_placement.h"
#include "tests/gl_fixture.h"

namespace {

struct PlacementCase {
    const char* desktop;
    Desktop given;
    WindowPlace expected;
};

void expectPlace(const WindowPlace& place, const WindowPlace& expected, const char* desktop)
{
    EXPECT_EQ(place.positioned, expected.positioned) << desktop;
    EXPECT_EQ(place.area.x, expected.area.x) << desktop;
    EXPECT_EQ(place.area.y, expected.area.y) << desktop;
    EXPECT_EQ(place.area.width, expected.area.width) << desktop;
    EXPECT_EQ(place.area.height, expected.area.height) << desktop;
}

constexpr FrameExtents noFrame{0, 0, 0, 0};
constexpr FrameExtents titleBar{1, 1, 20, 1};

// Each desktop as its window manager describes it: usable area, work area
// given or not, managed or not, frame.
TEST(WindowPlacement, TheWindowMovesAndShrinksOnlyAsFarAsTheDesktopNeeds)
{
    const PlacementCase cases[] = {
        {"no window manager", {{0, 0, 1280, 1024}, false, false, noFrame}, {{100, 100, 1024, 768}, true}},
        {"framed on a large screen", {{0, 0, 1920, 1080}, true, true, titleBar},
         {{100, 100, 1024, 768}, true}},
        {"laptop, no window manager", {{0, 0, 1366, 768}, false, false, noFrame},
         {{100, 0, 1024, 768}, true}},
        {"laptop, framed", {{0, 0, 1366, 768}, true, true, titleBar}, {{100, 0, 996, 747}, true}},
        {"laptop, framed, panel below", {{0, 0, 1366, 738}, true, true, titleBar},
         {{100, 0, 956, 717}, true}},
        {"panel above", {{0, 40, 1920, 1040}, true, true, titleBar}, {{100, 100, 1024, 768}, true}},
        {"tall panel above, short screen", {{0, 120, 1600, 754}, true, true, titleBar},
         {{100, 120, 977, 733}, true}},
        {"narrow screen", {{0, 0, 1100, 900}, false, false, noFrame}, {{76, 100, 1024, 768}, true}},
        {"small screen, no window manager", {{0, 0, 800, 600}, false, false, noFrame},
         {{0, 0, 800, 600}, true}},
        {"no room at all", {{0, 0, 10, 10}, true, true, titleBar}, {{7, 0, 1, 1}, true}},
        {"no work area, room at the corner", {{0, 0, 1400, 880}, false, true, noFrame},
         {{0, 0, 1024, 768}, false}},
        {"no work area, small screen", {{0, 0, 800, 600}, false, true, noFrame},
         {{0, 0, 800, 600}, false}},
    };
    for (const auto& c : cases) {
        WindowPlace place = placeOnDesktop({100, 100, windowWidth, windowHeight}, c.given);
        expectPlace(place, c.expected, c.desktop);
    }
}

struct MonitorCase {
    const char* desktop;
    MonitorLayout layout;
    Desktop given;  // its usable area: the work area or the whole screen
    WindowPlace expected;
};

// A 1366 x 768 laptop panel left of a 1920 x 1080 monitor, tops aligned, on
// one 3286 x 1080 screen; and a 1366 x 768 monitor below a 1920 x 1080 one
// on a 1920 x 1848 screen.
const std::vector<ScreenArea> sideBySide{{0, 0, 1366, 768}, {1366, 0, 1920, 1080}};
const std::vector<ScreenArea> stacked{{0, 0, 1920, 1080}, {0, 1080, 1366, 768}};
const std::vector<ScreenArea> withWholeOutput{{0, 0, 3286, 1080}, {0, 0, 1366, 768},
                                              {1366, 0, 1920, 1080}};
constexpr ScreenPoint onLaptop{200, 200};
constexpr ScreenPoint onLarge{2000, 500};
constexpr ScreenPoint belowLaptop{200, 900};  // on the screen, on neither monitor
constexpr ScreenPoint onTop{500, 500};
constexpr ScreenPoint onBottom{500, 1500};
constexpr ScreenArea wideScreen{0, 0, 3286, 1080};
constexpr ScreenArea tallScreen{0, 0, 1920, 1848};
constexpr FrameExtents westonFrame{0, 0, 26, 0};

TEST(WindowPlacement, TheWindowOpensWholeOnTheMonitorUnderThePointer)
{
    const MonitorCase cases[] = {
        {"laptop, no window manager", {sideBySide, -1, onLaptop}, {wideScreen, false, false, noFrame},
         {{100, 0, 1024, 768}, true}},
        {"large monitor, no window manager", {sideBySide, -1, onLarge},
         {wideScreen, false, false, noFrame}, {{1466, 100, 1024, 768}, true}},
        {"laptop, framed", {sideBySide, -1, onLaptop}, {wideScreen, true, true, titleBar},
         {{100, 0, 996, 747}, true}},
        {"large monitor, framed, panel below it", {sideBySide, -1, onLarge},
         {{0, 0, 3286, 1050}, true, true, titleBar}, {{1466, 100, 1024, 768}, true}},
        {"laptop, framed, panel above", {sideBySide, -1, onLaptop},
         {{0, 24, 3286, 1056}, true, true, titleBar}, {{100, 24, 964, 723}, true}},
        {"work area only on the other monitor", {sideBySide, -1, onLaptop},
         {{1366, 0, 1920, 1080}, true, true, titleBar}, {{100, 0, 996, 747}, true}},
        {"pointer off both, primary second", {sideBySide, 1, belowLaptop},
         {wideScreen, false, false, noFrame}, {{1466, 100, 1024, 768}, true}},
        {"pointer off both, no primary", {sideBySide, -1, belowLaptop},
         {wideScreen, false, false, noFrame}, {{100, 0, 1024, 768}, true}},
        {"pointer beats primary", {sideBySide, 1, onLaptop}, {wideScreen, false, false, noFrame},
         {{100, 0, 1024, 768}, true}},
        {"the output's own monitor listed first, spanning both", {withWholeOutput, 0, onLaptop},
         {wideScreen, false, false, noFrame}, {{100, 0, 1024, 768}, true}},
        {"upper monitor", {stacked, -1, onTop}, {tallScreen, false, false, noFrame},
         {{100, 100, 1024, 768}, true}},
        {"lower monitor", {stacked, -1, onBottom}, {tallScreen, false, false, noFrame},
         {{100, 1080, 1024, 768}, true}},
        {"lower monitor, framed, panel above the upper", {stacked, 0, onBottom},
         {{0, 30, 1920, 1818}, true, true, titleBar}, {{100, 1080, 996, 747}, true}},
        {"no work area, frame unknown", {sideBySide, -1, onLaptop},
         {wideScreen, false, true, noFrame}, {{0, 0, 1024, 768}, false}},
        {"no work area, frame measured", {sideBySide, -1, onLaptop},
         {wideScreen, false, true, westonFrame}, {{0, 0, 989, 742}, false}},
        {"no work area, large monitor", {sideBySide, -1, onLarge},
         {wideScreen, false, true, westonFrame}, {{0, 0, 1024, 768}, false}},
        {"no monitor listed", {{}, -1, onLaptop}, {{0, 0, 1280, 1024}, false, false, noFrame},
         {{100, 100, 1024, 768}, true}},
    };
    for (const auto& c : cases) {
        WindowPlace place = placeOnMonitor({100, 100, windowWidth, windowHeight}, c.layout, c.given);
        expectPlace(place, c.expected, c.desktop);
    }
}

struct ScreenChangeCase {
    const char* change;
    ScreenArea window;  // where the window lies when the change is told, its frame not included
    MonitorLayout layout;
    Desktop given;
    std::optional<WindowPlace> expected;  // nullopt: left where it is
};

// A 2560 x 1080 screen shown on two monitors side by side, as a laptop in
// its dock has it, then the same laptop's screen alone at other sizes.
const std::vector<ScreenArea> docked{{0, 0, 1280, 1080}, {1280, 0, 1280, 1080}};
constexpr ScreenArea dockedScreen{0, 0, 2560, 1080};
constexpr ScreenPoint onRight{2000, 500};
constexpr ScreenArea placedOnRight{1380, 100, 1024, 768};

TEST(WindowPlacement, AChangedScreenPlacesTheWindowAgainUnlessItStillLiesWhole)
{
    const ScreenChangeCase cases[] = {
        {"undocked to 1280 x 1024, the pointer gone with the monitor", placedOnRight,
         {{{0, 0, 1280, 1024}}, -1, onRight}, {{0, 0, 1280, 1024}, true, true, titleBar},
         WindowPlace{{100, 100, 1024, 768}, true}},
        {"shrunk to 800 x 600 under the window", {100, 100, 1024, 768},
         {{{0, 0, 800, 600}}, -1, {400, 300}}, {{0, 0, 800, 600}, true, true, titleBar},
         WindowPlace{{26, 0, 772, 579}, true}},
        {"shrunk to 800 x 600, no window manager", {100, 100, 1024, 768},
         {{{0, 0, 800, 600}}, -1, {400, 300}}, {{0, 0, 800, 600}, false, false, noFrame},
         WindowPlace{{0, 0, 800, 600}, true}},
        {"grown back after the shrink", {26, 0, 772, 579}, {docked, -1, {400, 300}},
         {dockedScreen, true, true, titleBar}, WindowPlace{{100, 100, 1024, 768}, true}},
        {"grown, the window whole where it was placed", placedOnRight, {docked, -1, onRight},
         {dockedScreen, true, true, titleBar}, std::nullopt},
        {"the right monitor shrunk below the window", placedOnRight,
         {{{0, 0, 1280, 1080}, {1280, 0, 1024, 768}}, -1, onRight},
         {{0, 0, 2304, 1080}, true, true, titleBar}, WindowPlace{{1306, 0, 996, 747}, true}},
        {"moved by the player, still whole on the right", {1500, 250, 1024, 768},
         {docked, -1, onRight}, {dockedScreen, true, true, titleBar}, std::nullopt},
        {"moved by the player across both monitors, more on the right", {900, 250, 1024, 768},
         {docked, -1, {400, 300}}, {dockedScreen, true, true, titleBar},
         WindowPlace{{1380, 100, 1024, 768}, true}},
        {"moved by the player, then undocked", {1500, 250, 1024, 768},
         {{{0, 0, 1280, 1024}}, -1, onRight}, {{0, 0, 1280, 1024}, true, true, titleBar},
         WindowPlace{{100, 100, 1024, 768}, true}},
        {"a panel added below, the window now over it", {100, 290, 1024, 768},
         {docked, -1, onRight}, {{0, 0, 2560, 1040}, true, true, titleBar},
         WindowPlace{{100, 100, 1024, 768}, true}},
        {"no work area: size only, the window manager places", {1380, 100, 1024, 768},
         {{{0, 0, 800, 600}}, -1, onRight}, {{0, 0, 800, 600}, false, true, noFrame},
         WindowPlace{{0, 0, 800, 600}, false}},
    };
    for (const auto& c : cases) {
        std::optional<WindowPlace> place =
            placeAfterScreenChange({100, 100, windowWidth, windowHeight}, c.window, c.layout, c.given);
        ASSERT_EQ(place.has_value(), c.expected.has_value()) << c.change;
        if (!place)
            continue;
        EXPECT_EQ(place->positioned, c.expected->positioned) << c.change;
        EXPECT_EQ(place->area.x, c.expected->area.x) << c.change;
        EXPECT_EQ(place->area.y, c.expected->area.y) << c.change;
        EXPECT_EQ(place->area.width, c.expected->area.width) << c.change;
        EXPECT_EQ(place->area.height, c.expected->area.height) << c.change;
    }
}

TEST(WindowPlacement, TheDesktopsScaleIsTheLargerOfGdkScaleAndXftDpiOver96)
{
    struct ScaleCase {
        const char* gdkScale;  // null: unset
        const char* resources;
        int expected;
    };
    const ScaleCase cases[] = {
        {nullptr, "", 1},
        {nullptr, "Xft.dpi:\t96\n", 1},
        {nullptr, "Xft.dpi:\t144\n", 1},
        {nullptr, "Xft.dpi:\t191\n", 1},
        {nullptr, "Xft.dpi:\t192\n", 2},
        {nullptr, "Xft.antialias:\t1\nXft.dpi:\t192.0\nXft.hinting:\t1\n", 2},
        {nullptr, "Xft.dpi:\t288\n", 3},
        {nullptr, "Xcursor.size:\t48\n", 1},
        {nullptr, "  Xft.dpi:\t192\n", 1},  // not a resource line as the database writes them
        {"2", "", 2},
        {"2", "Xft.dpi:\t96\n", 2},
        {"1", "Xft.dpi:\t192\n", 2},
        {"3", "Xft.dpi:\t192\n", 3},
        {"0", "", 1},
        {"-2", "", 1},
        {"2x", "", 1},
        {"", "", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopScale(c.gdkScale, c.resources), c.expected)
            << (c.gdkScale ? c.gdkScale : "unset") << " / " << c.resources;
}

struct ScaledCase {
    const char* desktop;
    Desktop given;
    WindowPlace expected;
};

// Each desktop asking for a scale, with room for it or not.
TEST(WindowPlacement, AScaledDesktopGetsTheLargestWholeMultipleThatFits)
{
    constexpr ScreenArea uhd{0, 0, 3840, 2160};
    const ScaledCase cases[] = {
        {"4K at scale 2, framed", {uhd, true, true, titleBar, 2}, {{100, 100, 2048, 1536}, true}},
        {"4K at scale 2, no window manager", {uhd, false, false, noFrame, 2},
         {{100, 100, 2048, 1536}, true}},
        {"4K at scale 3: no room, scale 2", {uhd, true, true, titleBar, 3},
         {{100, 100, 2048, 1536}, true}},
        {"4K at scale 1", {uhd, true, true, titleBar, 1}, {{100, 100, 1024, 768}, true}},
        {"4K at scale 2, a tall panel: the frame just fits",
         {{0, 603, 3840, 1557}, true, true, titleBar, 2}, {{100, 603, 2048, 1536}, true}},
        {"4K at scale 2, a taller panel: no room, scale 1",
         {{0, 604, 3840, 1556}, true, true, titleBar, 2}, {{100, 604, 1024, 768}, true}},
        {"2560 x 1440 at scale 2: no room, scale 1", {{0, 0, 2560, 1440}, true, true, titleBar, 2},
         {{100, 100, 1024, 768}, true}},
        {"small screen at scale 2: fitted as at scale 1", {{0, 0, 800, 600}, false, false, noFrame, 2},
         {{0, 0, 800, 600}, true}},
        {"no work area, 4K at scale 2", {uhd, false, true, noFrame, 2}, {{0, 0, 2048, 1536}, false}},
    };
    for (const auto& c : cases) {
        WindowPlace place = placeOnDesktop({100, 100, windowWidth, windowHeight}, c.given);
        expectPlace(place, c.expected, c.desktop);
    }
    // A screen change finds the scaled window at its size: left where it is.
    Desktop scaled{uhd, true, true, titleBar, 2};
    EXPECT_FALSE(placeAfterScreenChange({100, 100, windowWidth, windowHeight},
                                        {100, 100, 2048, 1536}, {{uhd}, -1, {500, 500}}, scaled)
                     .has_value());
}

// Pixel (x, y) of the icon image that starts at offset in the icon data.
unsigned long iconPixel(const std::vector<unsigned long>& icon, size_t offset, int x, int y)
{
    return icon[offset + 2 + size_t(y) * icon[offset] + x];
}

TEST(WindowIcon, EachImageIsItsSizeThenItsPixelsAsArgb)
{
    std::vector<std::string> paths;
    for (const auto& file : windowIconFiles())
        paths.push_back(sourcePath(file));
    auto icon = windowIconFromFiles(paths);
    ASSERT_EQ(icon.size(), 2 + 64 * 64 + 2 + 128 * 128u);
    EXPECT_EQ(icon[0], 64u);
    EXPECT_EQ(icon[1], 64u);
    size_t second = 2 + 64 * 64;
    EXPECT_EQ(icon[second], 128u);
    EXPECT_EQ(icon[second + 1], 128u);
    // A round badge: clear in the corners, opaque in the middle, where alpha
    // is the top byte.
    EXPECT_EQ(iconPixel(icon, 0, 0, 0) >> 24, 0u);
    EXPECT_EQ(iconPixel(icon, 0, 32, 32) >> 24, 255u);
    EXPECT_EQ(iconPixel(icon, second, 64, 64) >> 24, 255u);
}

TEST(WindowIcon, FilesThatCannotBeReadAreLeftOut)
{
    std::string notPng = std::string(ORBIVANE_BINARY_DIR) + "/window-icon-not-a-png.png";
    std::FILE* file = std::fopen(notPng.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("not an image", file);
    std::fclose(file);
    auto icon = windowIconFromFiles({sourcePath("images/no-such-icon.png"), notPng,
                                     sourcePath("images/icon-64.png")});
    std::remove(notPng.c_str());
    ASSERT_EQ(icon.size(), 2 + 64 * 64u);
    EXPECT_EQ(icon[0], 64u);
    EXPECT_TRUE(windowIconFromFiles({sourcePath("images/no-such-icon.png")}).empty());
}

}  // namespace
