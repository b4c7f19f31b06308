#include <gtest/gtest.h>

#include <GL/glx.h>

#include <sstream>
#include <string>

#include "desktop/swap_pacing.h"
#include "tests/gl_fixture.h"

namespace {

using SwapPacing = GlTest;

std::string firstGlxExtension()
{
    Display* display = glXGetCurrentDisplay();
    std::istringstream names(glXQueryExtensionsString(display, DefaultScreen(display)));
    std::string name;
    names >> name;
    return name;
}

TEST_F(SwapPacing, ExtensionIsFoundOnlyByItsWholeName)
{
    std::string offered = firstGlxExtension();
    ASSERT_FALSE(offered.empty()) << "the display offers GLX extensions";
    EXPECT_TRUE(glxOffers(offered.c_str()));
    EXPECT_FALSE(glxOffers(offered.substr(0, offered.size() - 1).c_str()));
    EXPECT_FALSE(glxOffers((offered + "_tear").c_str()));
    EXPECT_FALSE(glxOffers(""));
}

// Under Xvfb with Mesa's software renderer no swap control is offered, so
// only the refusal runs here; on a driver that offers one, the request must
// use it and leave one swap per refresh.
TEST_F(SwapPacing, RequestUsesAnOfferedSwapControlOrNone)
{
    const char* used = requestSwapPerRefresh();
    bool anyOffered = glxOffers("GLX_EXT_swap_control") || glxOffers("GLX_MESA_swap_control") ||
                      glxOffers("GLX_SGI_swap_control");
    if (!anyOffered) {
        EXPECT_EQ(used, nullptr);
    } else {
        ASSERT_NE(used, nullptr);
        EXPECT_TRUE(glxOffers(used));
    }
    if (used != nullptr && std::string(used) == "GLX_EXT_swap_control") {
        unsigned interval = 0;
        glXQueryDrawable(glXGetCurrentDisplay(), glXGetCurrentDrawable(), GLX_SWAP_INTERVAL_EXT,
                         &interval);
        EXPECT_EQ(interval, 1u);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

namespace {

constexpr auto refreshPeriod = std::chrono::milliseconds(10);

TEST(FramePacer, FramesComeNoFasterThanOneARefresh)
{
    FramePacer pacer;
    pacer.period = refreshPeriod;
    pacer.nextFrame = FramePacer::Clock::now();
    auto start = FramePacer::Clock::now();
    constexpr int frames = 30;
    for (int frame = 0; frame < frames; ++frame)
        pacer.waitForNextFrame();
    EXPECT_GE(FramePacer::Clock::now() - start, (frames - 1) * refreshPeriod);
}

// A frame that ran long must not be followed by a burst of frames that
// catch up on the refreshes it missed.
TEST(FramePacer, ALateFrameMakesTheNextDueAPeriodFromNow)
{
    FramePacer pacer;
    pacer.period = refreshPeriod;
    auto before = FramePacer::Clock::now();
    pacer.nextFrame = before - std::chrono::seconds(1);
    pacer.waitForNextFrame();
    EXPECT_GE(pacer.nextFrame, before + refreshPeriod);
}

TEST(FramePacer, WithoutAPeriodNothingWaits)
{
    FramePacer pacer;
    auto due = FramePacer::Clock::now() + std::chrono::hours(1);
    pacer.nextFrame = due;
    pacer.waitForNextFrame();
    EXPECT_EQ(pacer.nextFrame, due) << "an idle game without pacing must not wait an hour";
}

}  // namespace
