// libFuzzer target: any bytes through the PNG decoder (resources/png_decode):
// its reading, resampling and mipmap building, which make no GL call.

#include "tests/fuzz/loader_inputs.h"

namespace {

// An image whose header claims more pixels than this is skipped unless it
// claims more than the loader takes, which the loader refuses from the header
// alone. Between the two, one input would decode and mipmap for up to a
// second in this instrumented build while reaching nothing a small image
// does not: every path of the resampling runs within the cap (shrinking to
// the harness's small side from a side of 17, to the game's 1024 from a
// 1025 x 1 image).
constexpr uint64_t maxFuzzedPixels = 64 * 64;  // pixels

// Where the width and height stand when IHDR is the first chunk, as libpng
// requires: after the 8-byte signature and the chunk's length and type.
constexpr size_t ihdrTypeAt = 12;
constexpr size_t ihdrWidthAt = 16;
constexpr size_t ihdrHeightAt = 20;
constexpr size_t ihdrSidesEnd = 24;

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The pixels the header claims; 0 when the bytes hold no IHDR where libpng
// looks for it, which it refuses as cheaply.
uint64_t claimedPixels(const uint8_t* data, size_t size)
{
    if (size < ihdrSidesEnd || std::string(reinterpret_cast<const char*>(data) + ihdrTypeAt, 4) != "IHDR")
        return 0;
    return uint64_t(bigEndian32(data + ihdrWidthAt)) * bigEndian32(data + ihdrHeightAt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint64_t pixels = claimedPixels(data, size);
    if (pixels > maxFuzzedPixels && pixels <= pngMaxImagePixels)
        return 0;
    loader_inputs::decodePngFuzzInput(data, size);
    return 0;
}
