#pragma once
// A real OpenGL context for tests: one hidden-from-nobody freeglut window of
// 1024 x 768, created once per test process and kept for all its tests.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

// Path of a file in the source tree, for fixture data.
std::string sourcePath(const std::string& relative);

// Creates the window on first use and makes its context current; safe to call
// from every test.
void ensureGlContext();

// Pumps the toolkit's event queue for roughly the given time.
void pumpEvents(int milliseconds);

int glInteger(GLenum name);
bool glEnabled(GLenum capability);
std::vector<float> glColor();

// RGBA bytes of the back buffer, bottom row first, width x height.
std::vector<unsigned char> readPixels(int x, int y, int width, int height);

// Marks both buffers of the current draw buffer (blue, the nearest depth)
// and sets the game's clear values (white, the farthest depth), so that a
// clear since shows in the centre pixel, and nothing drawn in the plane z = 0
// passes the depth test unless the depth buffer was cleared.
void markBuffers();

// Whether the centre pixel still holds both marks (read from the current
// read buffer); a failure of its own when only one buffer kept its mark.
bool marksKept();

// The same, with the colour read from the window as the last swap showed it.
bool shownMarksKept();

class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
};
