#pragma once
// The numbers that shape play, each named once with its unit. The world, the
// app, the tests and the benchmarks read them here; the end-to-end scripts and
// the screenshot tool keep the same figures in tests/e2e/pixels.py.

#include <cstddef>
#include <cstdint>

// The playfield the camera shows, edges included, in world units.
constexpr float fieldLeft = -50;
constexpr float fieldRight = 50;
constexpr float fieldBottom = 0;
constexpr float fieldTop = 75;

// The picture shows the field's 100 units across its 1024 pixels.
constexpr double worldUnitsPerPixel = 0.09765625;

constexpr int32_t rocksPerField = 500;  // laid out at random by each new field
constexpr size_t maxParticles = 1000;   // the stream's cap; room for all is kept from the start

// Kept single precision: a formation's size is summed from this float and a
// mass grows by it, and the collapse threshold and the erosion steps depend
// on those float sums (8 rocks need 3 arrivals; a mass of 5.1 wears to 5).
constexpr float rockSize = 1.2f;  // world units a rock adds to a formation or a mass

// A mass worn below this size (world units) is gone. Clicking a few lone
// rocks makes masses smaller than that from the start: in a game the first
// particle through their core removes them, so they do not keep it going.
constexpr float smallestMassSize = 5;

// A game ends when no mass is left and at most this many rocks remain.
constexpr int32_t gameOverRockCount = 20;

// The stream's source: the field's left edge, half way up (world units).
constexpr float emitterX = fieldLeft;
constexpr float emitterY = 37.5f;
