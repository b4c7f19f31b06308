#include <gtest/gtest.h>

#include <GL/gl.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "resources/sprite_bank.h"
#include "tests/gl_fixture.h"

namespace fs = std::filesystem;

namespace {

// The texture a list binds when it is called.
GLint textureBoundBy(int32_t list)
{
    glBindTexture(GL_TEXTURE_2D, 0);
    glPushMatrix();
    glScalef(0, 0, 0);  // nothing needs to show
    glCallList(static_cast<GLuint>(list));
    glPopMatrix();
    return glInteger(GL_TEXTURE_BINDING_2D);
}

std::vector<std::pair<const char*, int32_t>> slotsOf(const SpriteBank& bank)
{
    return {{"red", bank.red},         {"blue", bank.blue},         {"green", bank.green},
            {"gray", bank.gray},       {"white", bank.white},       {"black", bank.black},
            {"particle", bank.particle}, {"mass", bank.mass},       {"field", bank.field},
            {"disk", bank.disk},       {"splosion", bank.splosion}, {"selector", bank.selector},
            {"goal", bank.goal},       {"rock1", bank.rock1},       {"rock2", bank.rock2},
            {"rock3", bank.rock3},     {"rock4", bank.rock4},       {"rock5", bank.rock5}};
}

// Runs with a working directory that holds the game's images, less some.
class ImagesWithout {
public:
    explicit ImagesWithout(const std::vector<std::string>& missing)
        : previous(fs::current_path()),
          directory(fs::temp_directory_path() / ("orbivane-sprites-" + std::to_string(::getpid())))
    {
        fs::remove_all(directory);
        fs::create_directories(directory / "images");
        for (const auto& entry : fs::directory_iterator(sourcePath("images"))) {
            std::string name = entry.path().filename().string();
            if (std::find(missing.begin(), missing.end(), name) == missing.end())
                fs::copy_file(entry.path(), directory / "images" / name);
        }
        fs::current_path(directory);
    }
    ~ImagesWithout()
    {
        fs::current_path(previous);
        fs::remove_all(directory);
    }

private:
    fs::path previous;
    fs::path directory;
};

using SpriteBankTest = GlTest;

TEST_F(SpriteBankTest, BuildsEighteenDistinctListsWithConsecutiveRocks)
{
    ImagesWithout none({});
    SpriteBank bank;
    std::set<int32_t> ids;
    for (const auto& [name, id] : slotsOf(bank)) {
        EXPECT_GE(id, 0) << name;
        EXPECT_TRUE(glIsList(static_cast<GLuint>(id))) << name;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 18u);
    EXPECT_EQ(bank.rock2, bank.rock1 + 1);
    EXPECT_EQ(bank.rock3, bank.rock1 + 2);
    EXPECT_EQ(bank.rock4, bank.rock1 + 3);
    EXPECT_EQ(bank.rock5, bank.rock1 + 4);
}

TEST_F(SpriteBankTest, AMissingImageLeavesOnlyItsSpriteUntextured)
{
    ImagesWithout goal({"goal.png"});
    SpriteBank bank;
    std::set<GLint> textures;
    for (const auto& [name, id] : slotsOf(bank)) {
        GLint texture = textureBoundBy(id);
        if (std::string(name) == "goal") {
            EXPECT_EQ(texture, 0) << "a missing image draws as a plain square";
            continue;
        }
        EXPECT_NE(texture, 0) << name;
        textures.insert(texture);
    }
    EXPECT_EQ(textures.size(), 17u) << "every sprite loads its own texture";
}

TEST_F(SpriteBankTest, ExistingListIsLeftAlone)
{
    int32_t list = 4242;
    int32_t texture = -1;
    buildSpriteList(list, texture, "images/red.png");
    EXPECT_EQ(list, 4242);
    EXPECT_EQ(texture, -1) << "no file is read for a list that exists";
    EXPECT_FALSE(glIsList(4242));
}

TEST_F(SpriteBankTest, ExistingTextureIsBoundWithoutReadingTheFile)
{
    GLuint made = 0;
    glGenTextures(1, &made);
    int32_t texture = static_cast<int32_t>(made);
    int32_t list = -1;
    buildSpriteList(list, texture, "images/red.png");
    EXPECT_EQ(texture, static_cast<int32_t>(made));
    ASSERT_GE(list, 0);
    EXPECT_EQ(textureBoundBy(list), static_cast<GLint>(made));
}

TEST_F(SpriteBankTest, UnreadableImageBindsTheDefaultTexture)
{
    int32_t list = -1;
    int32_t texture = -1;
    buildSpriteList(list, texture, "images/does-not-exist.png");
    EXPECT_EQ(texture, 0);
    ASSERT_GE(list, 0);
    EXPECT_EQ(textureBoundBy(list), 0);
}

}  // namespace
