#pragma once
// The five full-screen images (play background, title, the two instruction
// screens and the mode choice) and the world rectangle they are stretched over.

#include <cstdint>
#include <vector>

#include "resources/png_prefetch.h"

// The screens shown outside play, each one image over the whole picture.
enum class ScreenImage : int32_t { Title, Choice, ToyInstructions, GameInstructions };

struct ScreenImages {
    double left = 0;
    double right = 0;
    double bottom = 0;
    double top = 0;
    int32_t backgroundList = -1;
    int32_t titleList = -1;
    int32_t toyInstructionsList = -1;
    int32_t gameInstructionsList = -1;
    int32_t choiceList = -1;
    std::vector<int32_t> textures;  // every screen's texture, for the release

    static ScreenImages& instance();

    // Starts decoding the five images on another core, the title first, for
    // the loads below, which need the GL context, to only upload them. Call
    // it before the window opens.
    static PngPrefetch prefetch();
    // The title alone comes before the first frame; the other four after it.
    // Each takes its images from decodedAhead where they are there, reads the
    // files otherwise, and needs the GL context.
    void loadTitle(PngPrefetch& decodedAhead);
    void loadOthers(PngPrefetch& decodedAhead);
    void release();  // deletes the lists and textures; needs the GL context
    void setRect(double top, double right, double bottom, double left);

    // Each draws its image over the rectangle under the current modelview
    // matrix and leaves the matrix as it found it.
    void drawBackground() const;
    void drawScreen(ScreenImage screen) const;

private:
    void buildScreen(int32_t& list, const char* path, PngPrefetch& decodedAhead);
    void drawPlaced(int32_t list) const;
};
