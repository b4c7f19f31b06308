#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "desktop/compositor_ipc.h"

namespace {

// Replies sway 1.7 gave with the game's window floating on workspace 1, its
// bar at the top of a 1024 x 768 output, and workspace 2 focused.
constexpr unsigned long gameWindow = 4194306;
constexpr ScreenArea workspaceBelowBar{0, 23, 1024, 745};
constexpr FrameExtents swayFrame{2, 2, 25, 2};  // its border, and its title bar above

std::string fixture(const char* name)
{
    std::ifstream file(std::string(ORBIVANE_SOURCE_DIR) + "/tests/compositor_ipc/" + name,
                       std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

void expectArea(const std::optional<ScreenArea>& area, const ScreenArea& expected)
{
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(area->x, expected.x);
    EXPECT_EQ(area->y, expected.y);
    EXPECT_EQ(area->width, expected.width);
    EXPECT_EQ(area->height, expected.height);
}

TEST(CompositorIpc, TheFocusedWorkspaceIsTheAreaBelowTheBar)
{
    expectArea(focusedWorkspaceArea(fixture("sway_workspaces.json")), workspaceBelowBar);
    const char* secondFocused =
        R"([{"focused": false, "rect": {"x": 0, "y": 0, "width": 800, "height": 600}},
            {"focused": true, "rect": {"x": 800, "y": 30, "width": 1024, "height": 738}}])";
    expectArea(focusedWorkspaceArea(secondFocused), {800, 30, 1024, 738});
}

TEST(CompositorIpc, TheFrameIsTheTitleBarAndBorderRoundTheWindow)
{
    std::optional<FrameExtents> frame = frameAroundWindow(fixture("sway_tree.json"), gameWindow);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->left, swayFrame.left);
    EXPECT_EQ(frame->right, swayFrame.right);
    EXPECT_EQ(frame->top, swayFrame.top);
    EXPECT_EQ(frame->bottom, swayFrame.bottom);
    EXPECT_FALSE(frameAroundWindow(fixture("sway_tree.json"), gameWindow + 1).has_value());
}

// An X window on a workspace not shown stays mapped; only sway's tree tells.
TEST(CompositorIpc, TheWindowIsShownOnlyWhereTheTreeSaysItIsVisible)
{
    const struct {
        const char* reply;
        std::string tree;
        std::optional<bool> shown;
    } cases[] = {
        {"on workspace 1 with workspace 2 focused", fixture("sway_tree.json"), false},
        {"visible", R"({"nodes": [{"floating_nodes": [{"window": 4194306, "visible": true}]}]})",
         true},
        {"hidden", R"({"nodes": [{"nodes": [{"window": 4194306, "visible": false}]}]})", false},
        {"window absent", R"({"nodes": [{"window": 1, "visible": true}]})", std::nullopt},
        {"visible of the wrong type", R"({"nodes": [{"window": 4194306, "visible": 1}]})",
         std::nullopt},
        {"not a tree", "[", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowShownInTree(c.tree, gameWindow), c.shown) << c.reply;
}

TEST(CompositorIpc, RepliesThatAreNotWholeGiveNothing)
{
    std::string tree = fixture("sway_tree.json");
    std::string workspaces = fixture("sway_workspaces.json");
    const struct {
        const char* reply;
        std::string tree, workspaces;
    } cases[] = {
        {"truncated", tree.substr(0, tree.size() / 2), workspaces.substr(0, workspaces.size() / 2)},
        {"empty", "", ""},
        {"garbage", std::string("\x7f\x01i3-ipc\xff{[", 10), std::string("\0\0]}", 4)},
        {"no focused workspace, window absent", R"({"nodes": [{"window": 1}]})",
         R"([{"focused": false, "rect": {"x": 0, "y": 0, "width": 1024, "height": 768}}])"},
        {"fields of the wrong type",
         R"({"window": 4194306, "rect": "wide", "window_rect": {"x": 2}, "deco_rect": []})",
         R"([{"focused": "yes", "rect": {"x": 0, "y": 0, "width": 1024, "height": 768}},
             {"focused": true, "rect": {"x": 0, "y": 0, "width": "1024", "height": 768}}])"},
        {"numbers out of range",
         R"({"window": 4194306, "rect": {"x": 0, "y": 0, "width": 1e99, "height": 770},
             "window_rect": {"x": 2, "y": 0, "width": 99999999999, "height": 768},
             "deco_rect": {"x": 0, "y": -25, "width": 1028, "height": 25}})",
         R"([{"focused": true, "rect": {"x": 0, "y": 0, "width": 0, "height": 768}}])"},
        {"window wider than its container",
         R"({"window": 4194306, "rect": {"x": 0, "y": 0, "width": 100, "height": 770},
             "window_rect": {"x": 2, "y": 0, "width": 1024, "height": 768},
             "deco_rect": {"x": 0, "y": -25, "width": 100, "height": 25}})",
         "null"},
        {"nested past any stack", std::string(1 << 20, '[') + std::string(1 << 20, ']'),
         std::string(1 << 20, '[')},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(frameAroundWindow(c.tree, gameWindow).has_value()) << c.reply;
        EXPECT_FALSE(focusedWorkspaceArea(c.workspaces).has_value()) << c.reply;
    }
}

// A compositor of the test's own on a socket of its own; it serves one
// client as told.
struct FakeSocket {
    std::string path;
    int listener;

    explicit FakeSocket(const char* name, bool listens = true)
        : path(std::filesystem::temp_directory_path() /
               ("orbivane-ipc-" + std::to_string(getpid()) + "-" + name))
    {
        unlink(path.c_str());
        listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (listens) {
            EXPECT_EQ(listen(listener, 4), 0);
        }
    }
    ~FakeSocket()
    {
        close(listener);
        unlink(path.c_str());
    }

    // Reads the client's message, answers with the given bytes and hangs up.
    void answerOnce(std::string reply)
    {
        int client = accept(listener, nullptr, nullptr);
        char header[14];
        EXPECT_EQ(recv(client, header, sizeof header, MSG_WAITALL), ssize_t(sizeof header));
        EXPECT_EQ(std::memcmp(header, "i3-ipc", 6), 0);
        send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(client);
    }
};

std::string message(std::uint32_t type, const std::string& payload, std::uint32_t claimedLength)
{
    std::string bytes = "i3-ipc";
    bytes.append(reinterpret_cast<const char*>(&claimedLength), sizeof claimedLength);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    return bytes + payload;
}

constexpr std::uint32_t getWorkspaces = 1;

TEST(CompositorIpc, TheWorkAreaComesOverTheSocket)
{
    FakeSocket compositor("answers");
    std::string workspaces = fixture("sway_workspaces.json");
    std::thread serve(
        [&] { compositor.answerOnce(message(getWorkspaces, workspaces, workspaces.size())); });
    expectArea(compositorWorkArea(compositor.path), workspaceBelowBar);
    serve.join();
}

TEST(CompositorIpc, ACompositorThatCannotAnswerGivesNothing)
{
    std::string workspaces = fixture("sway_workspaces.json");
    const struct {
        const char* compositor;
        std::string reply;
    } cases[] = {
        {"wrong magic", "i4-ipc" + message(getWorkspaces, workspaces, workspaces.size()).substr(6)},
        {"another type", message(getWorkspaces + 1, workspaces, workspaces.size())},
        {"cut short", message(getWorkspaces, workspaces.substr(0, 100), workspaces.size())},
        {"claims a huge length", message(getWorkspaces, workspaces, 0xffffffffu)},
        {"header only", message(getWorkspaces, "", 0).substr(0, 9)},
    };
    for (const auto& c : cases) {
        FakeSocket compositor(c.compositor);
        std::thread serve([&] { compositor.answerOnce(c.reply); });
        EXPECT_FALSE(compositorWorkArea(compositor.path).has_value()) << c.compositor;
        serve.join();
    }
    EXPECT_FALSE(compositorWorkArea("").has_value()) << "no socket named";
    FakeSocket refusing("refuses", false);
    EXPECT_FALSE(compositorWorkArea(refusing.path).has_value()) << "refused";
    EXPECT_FALSE(compositorWorkArea("/nonexistent/sway-ipc.sock").has_value()) << "missing socket";
}

// A compositor that takes the connection and never answers holds the start
// a short while only, and is asked nothing more.
TEST(CompositorIpc, AHungCompositorHoldsTheStartAMomentOnly)
{
    FakeSocket hung("hung");
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(compositorWorkArea(hung.path).has_value());
    EXPECT_FALSE(compositorFrame(hung.path, gameWindow).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
}

}  // namespace
