// libFuzzer target: any bytes through the PNG loader's decoding, resampling
// and mipmap building, the part of pngBind that runs before any GL call.

#include "tests/fuzz/loader_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    loader_inputs::decodePngFuzzInput(data, size);
    return 0;
}
