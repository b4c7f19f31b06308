// libFuzzer target: any bytes as the font file, opened by FreeType and
// rasterised glyph by glyph into the texels the font uploads.

#include "tests/fuzz/loader_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    loader_inputs::rasteriseFontBytes(data, size);
    return 0;
}
