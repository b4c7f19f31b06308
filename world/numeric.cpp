#include "world/numeric.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

bool needsSeed = true;

namespace {

constexpr double degreesPerRadian = 57.29577951308232;
constexpr double radiansPerDegree = 0.017453292519943295;
constexpr int randomFloatSteps = 10000;
// Kept single precision: the rock layout's spacing (and its largest value,
// a + 9999 x 0.0001f x width) depends on this exact float.
constexpr float randomFloatStep = 0.0001f;

void seedOnFirstDraw()
{
    if (!needsSeed)
        return;
    needsSeed = false;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

}  // namespace

double distanceSquared(double x1, double y1, double x2, double y2)
{
    double dx = x1 - x2;
    double dy = y1 - y2;
    return dx * dx + dy * dy;
}

double radiansToDegrees(float radians) { return radians * degreesPerRadian; }

double degreesToRadians(float degrees) { return degrees * radiansPerDegree; }

int32_t randomBelow(int32_t n)
{
    seedOnFirstDraw();
    if (n <= 0)
        return 0;
    return std::rand() % n;
}

int32_t randomIntInRange(int32_t a, int32_t b)
{
    seedOnFirstDraw();
    int32_t width = b - a;
    if (width <= 0)
        return a;
    return a + std::rand() % width;
}

float randomFloatInRange(float a, float b)
{
    seedOnFirstDraw();
    int step = std::rand() % randomFloatSteps;
    double width = static_cast<double>(b) - a;
    return static_cast<float>(step * static_cast<double>(randomFloatStep) * width + a);
}

void normalize3(float& x, float& y, float& z)
{
    double length = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y +
                              static_cast<double>(z) * z);
    double k = 1.0 / length;
    x = static_cast<float>(k * x);
    y = static_cast<float>(k * y);
    z = static_cast<float>(k * z);
}

void scale3(float& x, float& y, float& z, float s)
{
    x = s * x;
    y = s * y;
    z = s * z;
}
