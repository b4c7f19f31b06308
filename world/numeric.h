#pragma once
// Small numeric and random helpers shared by the playfield and the camera.
// Arithmetic is done in double precision; callers round into their 32-bit fields.

#include <cstdint>

// True until the first random draw of the run, which seeds the generator once
// from the calendar time in whole seconds.
extern bool needsSeed;

double distanceSquared(double x1, double y1, double x2, double y2);
double radiansToDegrees(float radians);
double degreesToRadians(float degrees);

int32_t randomBelow(int32_t n);                  // [0, n), or 0 when n <= 0
int32_t randomIntInRange(int32_t a, int32_t b);  // [a, b), or a when b <= a
float randomFloatInRange(float a, float b);      // one of 10000 steps from a, never b

void normalize3(float& x, float& y, float& z);
void scale3(float& x, float& y, float& z, float s);
