#include "resources/png_prefetch.h"

#include <future>
#include <map>
#include <mutex>
#include <system_error>

namespace {

// No GL context exists yet to tell the largest texture side; pngBind decodes
// again the rare picture that needs more than the GL allows.
constexpr unsigned unlimitedSide = 1u << 30;  // texels

struct DecodedPng {
    bool decoded = false;
    std::vector<PngLevel> levels;
    PngInfo info{};
};

DecodedPng decodeFile(const std::string& path)
{
    DecodedPng result;
    result.decoded = pngDecodeFile(path.c_str(), true, unlimitedSide, result.levels, result.info);
    if (!result.decoded)
        result.levels.clear();
    return result;
}

std::mutex pendingMutex;
std::map<std::string, std::future<DecodedPng>> pending;
// Declared after the map, so at exit the worker is waited for before the
// futures it fulfils are destroyed.
std::future<void> worker;

}  // namespace

void pngPrefetch(const std::vector<std::string>& paths)
{
    std::vector<std::promise<DecodedPng>> promises(paths.size());
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        for (size_t i = 0; i < paths.size(); ++i)
            pending[paths[i]] = promises[i].get_future();
    }
    try {
        worker = std::async(std::launch::async, [paths, promises = std::move(promises)]() mutable {
            for (size_t i = 0; i < paths.size(); ++i)
                promises[i].set_value(decodeFile(paths[i]));
        });
    } catch (const std::system_error&) {
        // No thread to be had: the promises are gone with the task, and each
        // pngBind reads its own file as if nothing had been decoded ahead.
    }
}

bool takePrefetchedPng(const std::string& path, std::vector<PngLevel>& levels, PngInfo& info)
{
    std::future<DecodedPng> decode;
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        auto found = pending.find(path);
        if (found == pending.end())
            return false;
        decode = std::move(found->second);
        pending.erase(found);
    }
    DecodedPng result;
    try {
        result = decode.get();
    } catch (const std::future_error&) {
        return false;
    }
    if (!result.decoded)
        return false;
    levels = std::move(result.levels);
    info = result.info;
    return true;
}
