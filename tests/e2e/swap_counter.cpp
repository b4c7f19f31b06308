// Preloaded into the game by the end-to-end runs: counts the game's buffer
// swaps from outside it. Each swap rewrites the count at the start of the
// file named by ORBIVANE_SWAP_COUNT_FILE, so a reader sees the latest count
// at any moment without the game having to exit.

#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

using SwapBuffers = void (*)(Display*, GLXDrawable);

std::atomic<unsigned long> swapCount{0};

int countFile()
{
    static int file = [] {
        const char* path = std::getenv("ORBIVANE_SWAP_COUNT_FILE");
        return path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }();
    return file;
}

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    static auto realSwap = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (realSwap)
        realSwap(display, drawable);
    int file = countFile();
    if (file < 0)
        return;
    // Fixed width, so a shorter count never leaves a longer one's tail behind.
    char line[24];
    int length = std::snprintf(line, sizeof line, "%20lu\n", ++swapCount);
    if (pwrite(file, line, static_cast<size_t>(length), 0) != length)
        std::abort();
}
