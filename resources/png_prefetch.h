#pragma once
// Decoding PNG files ahead of their upload. At start-up the toolkit and the
// GL context keep one core busy for about 100 ms before the first texture
// can be made; the large screen images decode meanwhile on the other core,
// and pngBind then only has to upload them.

#include <string>
#include <vector>

#include "resources/png_texture.h"

// Starts decoding the files at paths, in that order, on a worker thread, each
// with its whole mipmap chain and no size limit. A later call also waits for
// the worker of the earlier one to finish.
void pngPrefetch(const std::vector<std::string>& paths);

// Hands out the prefetched decode of path once, waiting for it when it is
// still being made. False when path was not prefetched, was already taken or
// did not decode; the caller then reads the file itself, which gives the
// answer the worker got.
bool takePrefetchedPng(const std::string& path, std::vector<PngLevel>& levels, PngInfo& info);
