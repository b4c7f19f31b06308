#include "app/picture_fit.h"

#include <algorithm>
#include <cmath>

PictureFit PictureFit::forWindow(int32_t width, int32_t height)
{
    double scale = std::min(double(width) / windowWidth, double(height) / windowHeight);
    // At least a pixel each way, so a window squeezed to nothing maps no
    // pointer position to infinity.
    auto pictureWidth = std::max(1, static_cast<int32_t>(std::lround(windowWidth * scale)));
    auto pictureHeight = std::max(1, static_cast<int32_t>(std::lround(windowHeight * scale)));
    WindowRect picture{(width - pictureWidth) / 2, (height - pictureHeight) / 2, pictureWidth,
                       pictureHeight};
    return PictureFit{{0, 0, width, height}, picture};
}

bool PictureFit::fillsWindow() const
{
    return picture.width == window.width && picture.height == window.height;
}

double PictureFit::pictureX(double windowX) const
{
    return (windowX - picture.left) * windowWidth / picture.width;
}

double PictureFit::pictureY(double windowY) const
{
    return (windowY - picture.top) * windowHeight / picture.height;
}

// The picture always touches two opposite edges, so the bars lie either left
// and right of it or above and below it.
WindowRect PictureFit::barBefore() const
{
    if (picture.left > 0)
        return {0, 0, picture.left, window.height};
    return {0, 0, window.width, picture.top};
}

WindowRect PictureFit::barAfter() const
{
    int32_t right = picture.left + picture.width;
    int32_t bottom = picture.top + picture.height;
    if (picture.left > 0)
        return {right, 0, window.width - right, window.height};
    return {0, bottom, window.width, std::max(0, window.height - bottom)};
}
