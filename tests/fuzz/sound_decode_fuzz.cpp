// libFuzzer target: any bytes through the sound decoder (sound/sound_decoder),
// as a WAV or MP3 file the game reads: libsndfile, and mpg123 under it.

#include "tests/fuzz/loader_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    loader_inputs::decodeSoundBytes(data, size);
    return 0;
}
