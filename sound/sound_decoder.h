#pragma once
// Sound files decoded whole into memory at the outputs' format, with no output
// open: libsndfile reads WAV and, through mpg123, MP3.

#include <cstdint>
#include <vector>

// The file as interleaved stereo 16-bit samples at audioOutputRate; a mono
// file sounds the same on both sides. Empty when the file cannot be read,
// holds no frame, or is at another rate or has more than two channels: the
// game's sounds are all at the outputs' rate, and a file that is not is
// treated as missing rather than played at the wrong pitch.
std::vector<int16_t> decodeSoundFile(const char* path);
