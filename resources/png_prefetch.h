#pragma once
// Decoding PNG files ahead of their upload. At start-up the toolkit and the
// GL context keep one core busy before the first texture can be made; the
// large screen images decode meanwhile on the other core, and their loading,
// which is handed the decodes, then only has to upload them.

#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "resources/png_decode.h"

// The decodes of a set of files, each handed out once. Empty (nothing
// decoded ahead) when default-made.
struct PngPrefetch {
    // Each file not handed out yet; a decode that failed holds nothing.
    std::map<std::string, std::future<std::optional<PngImage>>> pending;
    // The thread that fulfils them; destroying the prefetch waits for it.
    std::future<void> worker;

    // The decode of path, waiting for it when it is still being made. False
    // when path was not decoded ahead, was handed out already or did not
    // decode; the caller then reads the file itself, which gives the answer
    // the worker got.
    bool take(const std::string& path, PngImage& image);
};

// Starts decoding the files at paths, in that order, on a worker thread, each
// with its whole mipmap chain and no size limit (no GL context exists yet to
// tell the largest texture side).
PngPrefetch pngPrefetch(const std::vector<std::string>& paths);
