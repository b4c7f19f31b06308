#pragma once
// Sprites: each a display list that draws one PNG image, with its own texture,
// on a unit square centred on the origin.

#include <cstdint>

// Makes the display list of one sprite or screen image. list and texture are
// in-out ids, -1 meaning not created: an existing list is left alone, and an
// existing texture is bound instead of reading the file.
void buildSpriteList(int32_t& list, int32_t& texture, const char* path);

// The eighteen sprites the playfield draws by name. The five rock ids are
// consecutive (rock5 == rock1 + 4): rocks pick their sprite by drawing an
// integer between them.
struct SpriteBank {
    int32_t red = -1;
    int32_t blue = -1;
    int32_t green = -1;
    int32_t gray = -1;
    int32_t white = -1;
    int32_t black = -1;
    int32_t particle = -1;
    int32_t mass = -1;
    int32_t field = -1;
    int32_t disk = -1;
    int32_t splosion = -1;
    int32_t selector = -1;
    int32_t goal = -1;
    int32_t rock1 = -1;
    int32_t rock2 = -1;
    int32_t rock3 = -1;
    int32_t rock4 = -1;
    int32_t rock5 = -1;

    // Needs the GL context. Releasing the bank deletes neither lists nor textures.
    SpriteBank();

    // A bank that makes no GL call and leaves every id -1, for headless runs
    // (tests, benchmarks) that fill in by hand the ids they need.
    struct Unloaded {};
    explicit SpriteBank(Unloaded) {}
};
