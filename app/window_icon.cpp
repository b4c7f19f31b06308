#include "app/window_icon.h"

#include "resources/png_texture.h"

namespace {

// Desktops draw window icons at 16 to 128 pixels; the two sizes the game
// carries cover that without a third to scale from.
constexpr unsigned largestIconSide = 128;  // pixels

unsigned long argb(const unsigned char* rgba)
{
    return (static_cast<unsigned long>(rgba[3]) << 24) | (static_cast<unsigned long>(rgba[0]) << 16) |
           (static_cast<unsigned long>(rgba[1]) << 8) | rgba[2];
}

}  // namespace

const std::vector<std::string>& windowIconFiles()
{
    static const std::vector<std::string> files{"./images/icon-64.png", "./images/icon-128.png"};
    return files;
}

std::vector<unsigned long> windowIconFromFiles(const std::vector<std::string>& paths)
{
    std::vector<unsigned long> icon;
    for (const auto& path : paths) {
        std::vector<PngLevel> levels;
        PngInfo info{};
        if (!pngDecodeFile(path.c_str(), false, largestIconSide, levels, info) || levels.empty())
            continue;
        const PngLevel& image = levels.front();
        icon.push_back(image.width);
        icon.push_back(image.height);
        for (size_t texel = 0; texel < size_t(image.width) * image.height; ++texel)
            icon.push_back(argb(&image.rgba[texel * 4]));
    }
    return icon;
}
