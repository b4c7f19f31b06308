#include "desktop/compositor_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// A message is this magic, the payload's length and the message's type
// (32 bits each, in the machine's order), then the payload.
constexpr char ipcMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t headerBytes = sizeof(ipcMagic) + 2 * sizeof(std::uint32_t);
constexpr std::uint32_t getWorkspaces = 1;
constexpr std::uint32_t getTree = 4;
// A compositor not heard from yet answers within a frame or two, or is
// taken for hung: it holds the start this long at most, once, and is asked
// nothing more.
constexpr auto firstAnswerWait = std::chrono::milliseconds(50);
// One that has answered may be busy for a few frames drawing the window just
// mapped (sway drawing by software on a loaded machine: up to 50 ms seen).
constexpr auto busyAnswerWait = std::chrono::milliseconds(250);
// The tree of a desktop with a few hundred windows is well under a megabyte.
constexpr std::uint32_t replyBytesCap = 4u << 20;
// sway lists an X window once XWayland has shown its first picture, a frame
// or two after the X map; it is asked again every listedPoll until then, for
// listedWait at most.
constexpr auto listedWait = std::chrono::milliseconds(500);
constexpr auto listedPoll = std::chrono::milliseconds(5);

// What the run has learnt of the compositor behind each socket.
std::string answeredSocket;  // one that answered
std::string lateSocket;      // one that did not answer in time

struct Socket {
    int descriptor;
    ~Socket()
    {
        if (descriptor >= 0)
            close(descriptor);
    }
};

// Whether the socket is ready for the events before the deadline; a signal
// caught meanwhile does not end the wait.
bool ready(int descriptor, short events, Clock::time_point deadline)
{
    pollfd socket{descriptor, events, 0};
    int polled = 0;
    do {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        polled = poll(&socket, 1, static_cast<int>(left.count()));
    } while (polled < 0 && errno == EINTR);
    return polled > 0 && (socket.revents & events) != 0;
}

bool sendAll(int descriptor, const char* bytes, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        if (!ready(descriptor, POLLOUT, deadline))
            return false;
        ssize_t sent = send(descriptor, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= std::size_t(sent);
    }
    return true;
}

bool receiveAll(int descriptor, char* bytes, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        if (!ready(descriptor, POLLIN, deadline))
            return false;
        ssize_t received = recv(descriptor, bytes, size, 0);
        if (received <= 0)
            return false;
        bytes += received;
        size -= std::size_t(received);
    }
    return true;
}

// Sends a message of the given type with no payload; the payload of the
// reply, none where it cannot be had by the deadline.
std::optional<std::string> exchange(int descriptor, std::uint32_t type, Clock::time_point deadline)
{
    char header[headerBytes];
    std::uint32_t length = 0;
    std::memcpy(header, ipcMagic, sizeof ipcMagic);
    std::memcpy(header + sizeof ipcMagic, &length, sizeof length);
    std::memcpy(header + sizeof ipcMagic + sizeof length, &type, sizeof type);
    if (!sendAll(descriptor, header, headerBytes, deadline) ||
        !receiveAll(descriptor, header, headerBytes, deadline))
        return std::nullopt;
    std::uint32_t replyType = 0;
    std::memcpy(&length, header + sizeof ipcMagic, sizeof length);
    std::memcpy(&replyType, header + sizeof ipcMagic + sizeof length, sizeof replyType);
    if (std::memcmp(header, ipcMagic, sizeof ipcMagic) != 0 || replyType != type ||
        length > replyBytesCap)
        return std::nullopt;
    std::string reply(length, '\0');
    if (!receiveAll(descriptor, reply.data(), length, deadline))
        return std::nullopt;
    return reply;
}

// The payload of the reply of the compositor at the socket to a message of
// the given type; none where it cannot be had in time.
std::optional<std::string> ask(const std::string& path, std::uint32_t type)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path == lateSocket || path.size() >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, path.data(), path.size());
    Socket socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (socket.descriptor < 0 ||
        connect(socket.descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return std::nullopt;
    auto deadline = Clock::now() + (path == answeredSocket ? busyAnswerWait : firstAnswerWait);
    std::optional<std::string> reply = exchange(socket.descriptor, type, deadline);
    if (reply)
        answeredSocket = path;
    else if (Clock::now() >= deadline)
        lateSocket = path;
    return reply;
}

std::optional<int> integerAt(const Json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return std::nullopt;
    double value = found->get<double>();
    if (value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return int(value);
}

std::optional<ScreenArea> areaAt(const Json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    auto x = integerAt(*found, "x");
    auto y = integerAt(*found, "y");
    auto width = integerAt(*found, "width");
    auto height = integerAt(*found, "height");
    if (!x || !y || !width || !height || *width < 0 || *height < 0)
        return std::nullopt;
    return ScreenArea{*x, *y, *width, *height};
}

// sway gives a window's container by its rect below the title bar, the
// window's own rect inside that, and the title bar as deco_rect.
std::optional<FrameExtents> frameOf(const Json& node)
{
    auto container = areaAt(node, "rect");
    auto window = areaAt(node, "window_rect");
    auto titleBar = areaAt(node, "deco_rect");
    if (!container || !window || !titleBar)
        return std::nullopt;
    FrameExtents frame{window->x, container->width - window->x - window->width,
                       titleBar->height + window->y, container->height - window->y - window->height};
    if (frame.left < 0 || frame.right < 0 || frame.top < 0 || frame.bottom < 0)
        return std::nullopt;
    return frame;
}

bool isWindow(const Json& node, unsigned long window)
{
    auto found = node.find("window");
    return found != node.end() && found->is_number_unsigned() &&
           found->get<std::uint64_t>() == window;
}

// The node of the given X window in a parsed tree; null where it is not listed.
// Walked with a list of its own rather than by recursion, which a reply
// nested deep enough would take past the end of the stack.
const Json* windowNode(const Json& root, unsigned long window)
{
    std::vector<const Json*> waiting{&root};
    while (!waiting.empty()) {
        const Json& node = *waiting.back();
        waiting.pop_back();
        if (!node.is_object())
            continue;
        if (isWindow(node, window))
            return &node;
        for (const char* key : {"nodes", "floating_nodes"}) {
            auto children = node.find(key);
            if (children != node.end() && children->is_array())
                for (const Json& child : *children)
                    waiting.push_back(&child);
        }
    }
    return nullptr;
}

}  // namespace

std::optional<ScreenArea> focusedWorkspaceArea(const std::string& workspaces)
{
    Json listed = Json::parse(workspaces, nullptr, false);
    if (!listed.is_array())
        return std::nullopt;
    for (const Json& workspace : listed) {
        auto focused = workspace.find("focused");
        if (focused == workspace.end() || !focused->is_boolean() || !focused->get<bool>())
            continue;
        auto area = areaAt(workspace, "rect");
        if (area && area->width > 0 && area->height > 0)
            return area;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<FrameExtents> frameAroundWindow(const std::string& tree, unsigned long window)
{
    Json root = Json::parse(tree, nullptr, false);
    const Json* node = windowNode(root, window);
    return node != nullptr ? frameOf(*node) : std::nullopt;
}

std::optional<bool> windowShownInTree(const std::string& tree, unsigned long window)
{
    Json root = Json::parse(tree, nullptr, false);
    const Json* node = windowNode(root, window);
    if (node == nullptr)
        return std::nullopt;
    auto visible = node->find("visible");
    if (visible == node->end() || !visible->is_boolean())
        return std::nullopt;
    return visible->get<bool>();
}

std::optional<ScreenArea> compositorWorkArea(const std::string& socket)
{
    auto workspaces = ask(socket, getWorkspaces);
    return workspaces ? focusedWorkspaceArea(*workspaces) : std::nullopt;
}

std::optional<FrameExtents> compositorFrame(const std::string& socket, unsigned long window)
{
    auto deadline = Clock::now() + listedWait;
    while (auto tree = ask(socket, getTree)) {
        auto frame = frameAroundWindow(*tree, window);
        if (frame || Clock::now() >= deadline)
            return frame;
        std::this_thread::sleep_for(listedPoll);
    }
    return std::nullopt;
}

std::optional<bool> compositorShowsWindow(const std::string& socket, unsigned long window)
{
    auto tree = ask(socket, getTree);
    return tree ? windowShownInTree(*tree, window) : std::nullopt;
}
