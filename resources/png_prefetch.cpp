#include "resources/png_prefetch.h"

#include <system_error>
#include <utility>
#include <vector>

namespace {

// The upload decodes again the rare picture that needs more than the GL allows.
constexpr unsigned unlimitedSide = 1u << 30;  // texels

std::optional<PngImage> decodeFile(const std::string& path)
{
    PngImage image;
    if (!pngDecodeFile(path.c_str(), true, unlimitedSide, image.levels, image.info))
        return std::nullopt;
    return image;
}

}  // namespace

PngPrefetch pngPrefetch(const std::vector<std::string>& paths)
{
    PngPrefetch prefetch;
    std::vector<std::promise<std::optional<PngImage>>> promises(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        prefetch.pending[paths[i]] = promises[i].get_future();
    try {
        prefetch.worker = std::async(std::launch::async, [paths, promises = std::move(promises)]() mutable {
            for (size_t i = 0; i < paths.size(); ++i)
                promises[i].set_value(decodeFile(paths[i]));
        });
    } catch (const std::system_error&) {
        // No thread to be had: the promises are gone with the task, and each
        // file is read by its own loading as if nothing had been decoded ahead.
    }
    return prefetch;
}

bool PngPrefetch::take(const std::string& path, PngImage& image)
{
    auto found = pending.find(path);
    if (found == pending.end())
        return false;
    std::future<std::optional<PngImage>> decode = std::move(found->second);
    pending.erase(found);
    std::optional<PngImage> result;
    try {
        result = decode.get();
    } catch (const std::future_error&) {
        return false;
    }
    if (!result)
        return false;
    image = std::move(*result);
    return true;
}
