#!/usr/bin/python3
"""Window pixels, picture pixels and world points for the end-to-end runs of a
window whose size the window manager chose.

The game draws its 1024 x 768 picture scaled to fit the window, centred, with
4:3 kept, and maps the pointer back through the same fit; the runs use these
commands to click on what is drawn and to check what a screenshot shows.

  pixels.py window-pixel W H PX PY     window pixel drawn from picture pixel (PX, PY)
  pixels.py world-offset W H X Y OUT   pixels between window pixel (X, Y) and the
                                       last formation line's point in OUT, as drawn
  pixels.py shows-picture SHOT IMAGE   whether the window screenshot SHOT shows IMAGE
                                       whole, fitted, with black bars beside it
"""

import re
import sys

PICTURE_WIDTH, PICTURE_HEIGHT = 1024, 768  # pixels
WORLD_UNITS_PER_PIXEL = 0.09765625  # 100 world units across 1024 pixels
FORMATION_LINE = re.compile(r"^forming a new mass at (\S+), (\S+) with mass of (\S+)$")
# A fitted picture is a scaled copy: smoothing and the stream moving over the
# title leave a small mean difference, a wrong placement a large one.
MEAN_DIFFERENCE_LIMIT = 12  # of 255, per channel
BAR_DARK_LIMIT = 8  # of 255: a bar pixel brighter than this is not black


def fit(width, height):
    """(left, top, width, height) of the picture in a window of this size, as the game fits it."""
    scale = min(width / PICTURE_WIDTH, height / PICTURE_HEIGHT)
    picture_width = max(1, round_half_away(PICTURE_WIDTH * scale))
    picture_height = max(1, round_half_away(PICTURE_HEIGHT * scale))
    return (width - picture_width) // 2, (height - picture_height) // 2, picture_width, picture_height


def round_half_away(value):
    return int(value + 0.5) if value >= 0 else -int(-value + 0.5)


def window_pixel(width, height, picture_x, picture_y):
    left, top, picture_width, picture_height = fit(width, height)
    return (round_half_away(left + picture_x * picture_width / PICTURE_WIDTH),
            round_half_away(top + picture_y * picture_height / PICTURE_HEIGHT))


def last_formation_point(path):
    points = [FORMATION_LINE.match(line) for line in open(path)]
    points = [match for match in points if match]
    if not points:
        sys.exit(f"no formation line in {path}")
    return float(points[-1].group(1)), float(points[-1].group(2))


def world_offset(width, height, x, y, stdout_path):
    world_x, world_y = last_formation_point(stdout_path)
    left, top, picture_width, picture_height = fit(width, height)
    picture_x = PICTURE_WIDTH / 2 + world_x / WORLD_UNITS_PER_PIXEL
    picture_y = PICTURE_HEIGHT - world_y / WORLD_UNITS_PER_PIXEL
    drawn_x = left + picture_x * picture_width / PICTURE_WIDTH
    drawn_y = top + picture_y * picture_height / PICTURE_HEIGHT
    # The printed point is rounded to six digits, so it is drawn a hair off
    # the clicked pixel when the mapping is right, and a pixel or more off
    # when it is not.
    return abs(round_half_away(drawn_x) - x) + abs(round_half_away(drawn_y) - y)


def shows_picture(shot_path, image_path):
    from PIL import Image, ImageChops, ImageStat
    shot = Image.open(shot_path).convert("RGB")
    left, top, picture_width, picture_height = fit(*shot.size)
    drawn = shot.crop((left, top, left + picture_width, top + picture_height))
    drawn = drawn.resize((PICTURE_WIDTH, PICTURE_HEIGHT), Image.BILINEAR)
    image = Image.open(image_path).convert("RGB")
    difference = sum(ImageStat.Stat(ImageChops.difference(drawn, image)).mean) / 3
    bars = shot.copy()
    bars.paste((0, 0, 0), (left, top, left + picture_width, top + picture_height))
    brightest_bar = max(high for low, high in bars.getextrema())
    verdict = difference <= MEAN_DIFFERENCE_LIMIT and brightest_bar <= BAR_DARK_LIMIT
    print(f"{'yes' if verdict else 'no'}: {shot.size[0]}x{shot.size[1]} window, picture at "
          f"{left},{top} {picture_width}x{picture_height}, mean difference {difference:.1f}, "
          f"brightest bar pixel {brightest_bar}")
    return verdict


def main(arguments):
    command, values = arguments[0], arguments[1:]
    if command == "window-pixel":
        width, height = int(values[0]), int(values[1])
        print(*window_pixel(width, height, float(values[2]), float(values[3])))
    elif command == "world-offset":
        print(world_offset(*map(int, values[:4]), values[4]))
    elif command == "shows-picture":
        return 0 if shows_picture(values[0], values[1]) else 1
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
