#pragma once
// Sprites: each a display list that draws one PNG image, with its own texture,
// on a unit square centred on the origin.

#include <cstdint>

#include "resources/png_decode.h"

// Makes the display list of one sprite or screen image. list and texture are
// in-out ids, -1 meaning not created: an existing list is left alone, and an
// existing texture is bound instead of reading the file.
void buildSpriteList(int32_t& list, int32_t& texture, const char* path);

// The texture of the image at path, read from its file and set up as every
// sprite's is; 0 when it cannot be loaded.
int32_t loadSpriteTexture(const char* path);

// The unit square every sprite's list draws, with its texture coordinates,
// under the bound texture and the current matrix.
void drawSpriteQuad();

// The texture of the sprite or screen image at path from its file decoded
// already (by a PngPrefetch), for buildSpriteList to bind: the one it would
// load itself. 0 when the GL refuses it.
int32_t spriteTextureFromDecode(const char* path, PngImage decoded);

// The GL state a sprite is drawn under: its texture, blended by its alpha,
// fully transparent texels leaving no trace, under the modelview matrix.
// Each self-contained draw sets it and takes it back, leaving the colour
// opaque white, so the draws can run in any order.
void beginSpriteDrawing();
void endSpriteDrawing();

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
