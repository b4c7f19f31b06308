#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>

#include "desktop/modifier_keys.h"
#include "tests/gl_fixture.h"

namespace {

// Swaps the keys of two modifiers in the server's map; the status of the request.
int swapModifiers(Display* display, int first, int second)
{
    XModifierKeymap* map = XGetModifierMapping(display);
    int keys = map->max_keypermod;
    std::swap_ranges(map->modifiermap + first * keys, map->modifiermap + (first + 1) * keys,
                     map->modifiermap + second * keys);
    int status = XSetModifierMapping(display, map);
    XSync(display, False);
    XFreeModifiermap(map);
    return status;
}

struct MapChange {
    const char* name;
    int from, to;  // modifier map indexes; Xvfb's map leaves Mod3 empty
    bool HeldModifiers::*key;
};

// Another client changes the map, as xmodmap would, while the game runs; the
// toolkit's loop then reads the server's notice of it.
TEST_F(GlTest, ModifierKeysFollowANewModifierMap)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const MapChange changes[] = {
        {"Super moved to Mod3", Mod4MapIndex, Mod3MapIndex, &HeldModifiers::super},
        {"Alt moved to Mod3", Mod1MapIndex, Mod3MapIndex, &HeldModifiers::alt},
    };
    for (const auto& c : changes) {
        unsigned from = 1u << c.from;
        unsigned to = 1u << c.to;
        ASSERT_TRUE(modifierKeysInState(from).*c.key) << c.name;
        ASSERT_FALSE(modifierKeysInState(to).*c.key) << c.name;
        ASSERT_EQ(swapModifiers(other, c.from, c.to), MappingSuccess) << c.name;
        pumpEvents(100);
        EXPECT_TRUE(modifierKeysInState(to).*c.key) << c.name;
        EXPECT_FALSE(modifierKeysInState(from).*c.key) << c.name;
        EXPECT_TRUE(modifierKeysInState(to | ShiftMask).shift) << c.name;
        ASSERT_EQ(swapModifiers(other, c.from, c.to), MappingSuccess) << c.name;
        pumpEvents(100);
        EXPECT_TRUE(modifierKeysInState(from).*c.key) << c.name << ", map restored";
    }
    XCloseDisplay(other);
}

}  // namespace
