#include <gtest/gtest.h>

#include <GL/glx.h>

#include <sstream>
#include <string>

#include "app/swap_pacing.h"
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
