#include "world/game_over_banner.h"

#include <GL/gl.h>

#include <algorithm>

#include "resources/bitmap_font.h"

GameOverBanner gameOverBanner;

namespace {

constexpr float textScale = 0.1f;          // world units per font pixel
constexpr float scoreLineOffset = 5.0f;    // world units left of and below the first line
constexpr int32_t pointsPerTarget = 100;

// A run that ends in Toy without ever entering Game still holds the score -1
// of program start; it has completed no target, so it shows 0.
int32_t shownScore() { return std::max(score, 0) * pointsPerTarget; }

}  // namespace

void GameOverBanner::draw() const
{
    if (gameState != GameOver)
        return;
    auto& font = BitmapFont::instance();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(position.x, position.y, 0);
    glColor4f(1, 1, 1, 1);
    glScalef(textScale, textScale, 0);
    font.print("Game Over!");
    glPopMatrix();

    glPushMatrix();
    glTranslatef(position.x - scoreLineOffset, position.y - scoreLineOffset, 0);
    glColor4f(1, 1, 1, 1);
    glScalef(textScale, textScale, 0);
    font.print("Final Score: %i", shownScore());
    glPopMatrix();
}
