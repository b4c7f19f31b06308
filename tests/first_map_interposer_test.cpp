#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

#include "desktop/first_map_interposer.h"
#include "desktop/window_placement.h"
#include "tests/gl_fixture.h"

namespace {

// A window's property of type UTF8_STRING as text; empty where it has none.
std::string utf8Property(Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False,
                       XInternAtom(display, "UTF8_STRING", False), &type, &format, &items,
                       &remaining, &data);
    std::string text;
    if (data != nullptr && format == 8)
        text.assign(reinterpret_cast<char*>(data), items);
    if (data != nullptr)
        XFree(data);
    return text;
}

class PlainWindow : public GlTest {
protected:
    Display* display = nullptr;
    Window window = None;

    void SetUp() override
    {
        GlTest::SetUp();
        display = glXGetCurrentDisplay();
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 48, 0, 0, 0);
    }
    void TearDown() override { XDestroyWindow(display, window); }

    bool viewable()
    {
        XSync(display, False);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        return attributes.map_state == IsViewable;
    }
    ScreenArea geometry()
    {
        Window root = None;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
        return {x, y, int(width), int(height)};
    }
};

TEST_F(PlainWindow, WithoutANextDefinitionTheMapGoesToXlibsOwn)
{
    MapWindow own = xlibMapWindow(nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &XMapWindow) << "the interposer must not hand the map to itself";
    own(display, window);
    EXPECT_TRUE(viewable());
}

TEST_F(PlainWindow, TheInterposerMapsAnyWindowItIsNotArmedFor)
{
    XMapWindow(display, window);
    EXPECT_TRUE(viewable());
    ScreenArea area = geometry();
    EXPECT_EQ(area.width, 64);
    EXPECT_EQ(area.height, 48);
}

// Under Xvfb no window manager runs, so the window goes where it is asked to.
TEST_F(PlainWindow, TheArmedFirstMapPlacesAndNamesTheWindowBeforeItShows)
{
    const ScreenArea preferred{100, 120, 400, 300};
    // Half-transparent green: Xlib reads 32-bit items back sign-extended.
    const std::vector<unsigned long> icon{1, 1, 0x7f00ff00};
    placeAndNameOnFirstMap(preferred, icon);
    XMapWindow(display, window);
    ASSERT_TRUE(viewable());
    ScreenArea area = geometry();
    EXPECT_EQ(area.x, 100);
    EXPECT_EQ(area.y, 120);
    EXPECT_EQ(area.width, 400);
    EXPECT_EQ(area.height, 300);
    EXPECT_EQ(placedWidth(), 400);
    EXPECT_EQ(placedHeight(), 300);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(display, window, &hints, &supplied), 0);
    EXPECT_EQ(hints.min_width, 400);
    EXPECT_EQ(hints.max_height, 300);
    XClassHint classHint{};
    ASSERT_NE(XGetClassHint(display, window, &classHint), 0);
    EXPECT_EQ(std::string(classHint.res_name), "orbivane");
    EXPECT_EQ(std::string(classHint.res_class), "Orbivane");
    XFree(classHint.res_name);
    XFree(classHint.res_class);
    EXPECT_EQ(utf8Property(display, window, "_NET_WM_NAME"), "Orbivane");
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 16, False,
                       XA_CARDINAL, &type, &format, &items, &remaining, &data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<unsigned long>(reinterpret_cast<unsigned long*>(data),
                                         reinterpret_cast<unsigned long*>(data) + items),
              icon);
    XFree(data);
}

}  // namespace
