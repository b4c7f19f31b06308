// Watches programs' windows from outside: how long from process start until
// the first frame is on screen, the peak resident memory after start-up, and
// the CPU a window costs while it is shown and while it is hidden.
//
// Usage: window_probe [--runs N] [--idle SECONDS] TITLE COMMAND [TITLE COMMAND ...]
//
// Each COMMAND (a path, run without arguments from the current directory)
// opens one window titled TITLE. A first, untimed run of each waits until
// the program has surely finished starting and keeps a sample of its window's
// pixels as the first frame to look for. Then the programs are started in
// turn, N times each, interleaved so that a change in the machine's load
// falls on all of them alike: the start-up time is from fork to the first
// poll (every millisecond) that finds the window showing that frame.
// With --idle, the first program is then run once more and its CPU use, and
// the X server's beside it, is measured for SECONDS while its window is shown
// and again while it is unmapped (hidden; there is no window manager to
// minimise it).

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int pollMicroseconds = 1000;
constexpr int calibrationMs = 6000;   // surely past any start-up, even on a loaded machine
constexpr int timeoutMs = 30000;
constexpr int settleAfterFrameMs = 300;  // before the peak memory is read
constexpr int sampleSide = 16;           // pixels
struct SamplePoint {
    int x, y;  // window pixels
};
constexpr SamplePoint samplePoints[] = {{100, 100}, {512, 384}, {900, 650}, {200, 600}, {800, 150}};

struct Program {
    std::string title;
    std::string command;
    uint64_t firstFrame = 0;  // sample hash of the first frame
    std::vector<double> startupMs;
    std::vector<long> peakKb;
};

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Window findWindow(Display* display, Window parent, const std::string& title)
{
    Window root, parentOut;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name)
                found = children[i];
            XFree(name);
        }
        if (!found)
            found = findWindow(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

// FNV-1a over a few small patches of the window; empty while it is not viewable.
std::optional<uint64_t> sampleWindow(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    uint64_t hash = 1469598103934665603ull;
    for (const SamplePoint& point : samplePoints) {
        XImage* image = XGetImage(display, window, point.x, point.y, sampleSide, sampleSide,
                                  AllPlanes, ZPixmap);
        if (!image)
            return std::nullopt;
        for (int y = 0; y < sampleSide; ++y)
            for (int x = 0; x < sampleSide; ++x) {
                hash ^= XGetPixel(image, x, y) & 0xffffff;
                hash *= 1099511628211ull;
            }
        XDestroyImage(image);
    }
    return hash;
}

pid_t launch(const std::string& command)
{
    pid_t pid = fork();
    if (pid == 0) {
        execl(command.c_str(), command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

bool exited(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; }

// Polls the program's window until done(hash) says so; the time of that poll.
std::optional<double> watch(Display* display, pid_t pid, Clock::time_point start,
                            const std::string& title, int limitMs,
                            const std::function<bool(uint64_t, double)>& done, Window* windowOut)
{
    Window window = 0;
    while (millisecondsSince(start) < limitMs) {
        if (exited(pid))
            return std::nullopt;
        if (!window)
            window = findWindow(display, DefaultRootWindow(display), title);
        if (window) {
            auto hash = sampleWindow(display, window);
            double now = millisecondsSince(start);
            if (hash && done(*hash, now)) {
                if (windowOut)
                    *windowOut = window;
                return now;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pollMicroseconds));
    }
    return std::nullopt;
}

long statusField(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// User plus system time of every thread of the process, seconds.
double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::atof(field.c_str());
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The X server of the display in DISPLAY, from its lock file; -1 where it
// cannot be told (a remote display, a server without a lock file).
pid_t xServerPid()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] != ':')
        return -1;
    std::ifstream lock("/tmp/.X" + std::to_string(std::atoi(display + 1)) + "-lock");
    pid_t pid = -1;
    lock >> pid;
    return lock ? pid : -1;
}

struct CpuShare {
    double program;  // percent of one core
    double xServer;  // percent of one core; negative where the server is unknown
};

CpuShare cpuShareOver(pid_t pid, pid_t server, double seconds)
{
    double before = cpuSeconds(pid);
    double serverBefore = server > 0 ? cpuSeconds(server) : 0;
    auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double wall = millisecondsSince(start) / 1000;
    double program = 100 * (cpuSeconds(pid) - before) / wall;
    double xServer = server > 0 ? 100 * (cpuSeconds(server) - serverBefore) / wall : -1;
    return {program, xServer};
}

bool calibrate(Display* display, Program& program)
{
    auto start = Clock::now();
    pid_t pid = launch(program.command);
    std::this_thread::sleep_for(std::chrono::milliseconds(calibrationMs));
    auto seen = watch(display, pid, start, program.title, calibrationMs + timeoutMs,
                      [&](uint64_t hash, double) {
                          program.firstFrame = hash;
                          return true;
                      },
                      nullptr);
    stop(pid);
    return seen.has_value();
}

bool timeStartup(Display* display, Program& program)
{
    auto start = Clock::now();
    pid_t pid = launch(program.command);
    auto shown = watch(display, pid, start, program.title, timeoutMs,
                       [&](uint64_t hash, double) { return hash == program.firstFrame; }, nullptr);
    if (!shown) {
        stop(pid);
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleAfterFrameMs));
    program.startupMs.push_back(*shown);
    program.peakKb.push_back(statusField(pid, "VmHWM:"));
    stop(pid);
    return true;
}

bool measureIdle(Display* display, const Program& program, double seconds)
{
    auto start = Clock::now();
    pid_t pid = launch(program.command);
    Window window = 0;
    auto shown = watch(display, pid, start, program.title, timeoutMs,
                       [&](uint64_t hash, double) { return hash == program.firstFrame; }, &window);
    if (!shown) {
        stop(pid);
        return false;
    }
    pid_t server = xServerPid();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    CpuShare whileShown = cpuShareOver(pid, server, seconds);
    XUnmapWindow(display, window);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    CpuShare whileHidden = cpuShareOver(pid, server, seconds);
    stop(pid);
    std::printf("%s idle on its first screen: shown %.1f%% of one core (X server %.1f%%), "
                "hidden %.1f%% (X server %.1f%%), over %.1f s each\n",
                program.title.c_str(), whileShown.program, whileShown.xServer,
                whileHidden.program, whileHidden.xServer, seconds);
    std::printf("idle_shown_cpu=%.1f idle_shown_x_cpu=%.1f idle_hidden_cpu=%.1f "
                "idle_hidden_x_cpu=%.1f\n",
                whileShown.program, whileShown.xServer, whileHidden.program,
                whileHidden.xServer);
    return true;
}

template <typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    double idleSeconds = 0;
    std::vector<Program> programs;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (argument == "--idle" && i + 1 < argc)
            idleSeconds = std::atof(argv[++i]);
        else if (i + 1 < argc) {
            programs.push_back(Program{argument, argv[i + 1], 0, {}, {}});
            ++i;
        }
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display || programs.empty() || runs < 1) {
        std::fprintf(stderr, "usage: window_probe [--runs N] [--idle S] TITLE COMMAND ... "
                             "(needs a display)\n");
        return EXIT_FAILURE;
    }
    XSetErrorHandler(ignoreXErrors);
    for (Program& program : programs)
        if (!calibrate(display, program)) {
            std::fprintf(stderr, "window_probe: '%s' showed no window\n", program.title.c_str());
            return EXIT_FAILURE;
        }
    for (int run = 0; run < runs; ++run)
        for (Program& program : programs)
            if (!timeStartup(display, program)) {
                std::fprintf(stderr, "window_probe: '%s' did not show its first frame\n",
                             program.title.c_str());
                return EXIT_FAILURE;
            }
    for (size_t i = 0; i < programs.size(); ++i) {
        const Program& program = programs[i];
        std::printf("%s: first frame after %.1f ms (median of %d; fastest %.1f), peak RSS %ld kB\n",
                    program.title.c_str(), median(program.startupMs), runs,
                    *std::min_element(program.startupMs.begin(), program.startupMs.end()),
                    median(program.peakKb));
        std::printf("program=%zu startup_ms=%.1f peak_kb=%ld\n", i, median(program.startupMs),
                    median(program.peakKb));
    }
    if (idleSeconds > 0 && !measureIdle(display, programs.front(), idleSeconds))
        return EXIT_FAILURE;
    XCloseDisplay(display);
    return 0;
}
