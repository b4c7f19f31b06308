#!/usr/bin/python3
"""Window pixels, picture pixels and world points, and what screenshots show,
for the end-to-end runs and tools/take_screenshots.py: the one place that
knows the picture's size, the world's scale and the menus' click positions.

The game draws its 1024 x 768 picture scaled to fit the window, centred, with
4:3 kept, and maps the pointer back through the same fit; in a 1024 x 768
window a picture pixel is a window pixel.

  pixels.py menu-clicks                  the menus' click positions as bash
                                         assignments ("title_click=...")
  pixels.py window-pixel W H PX PY       window pixel drawn from picture pixel (PX, PY)
  pixels.py world-point X Y              the console's text for the world point
                                         under pixel (X, Y): "x, y"
  pixels.py world-offset W H X Y OUT     pixels between window pixel (X, Y) and the
                                         last formation line's point in OUT, as drawn
  pixels.py formation-pixels OUT X Y     the pixel of every formation line's point in
                                         OUT and its mass, "x y size" a line, nearest
                                         to pixel (X, Y) first
  pixels.py shows-picture SHOT IMAGE     whether the window screenshot SHOT shows IMAGE
                                         whole, fitted, with black bars beside it
  pixels.py stream-pixels SHOT X Y W H   pixels in the box coloured like the stream
  pixels.py white-span SHOT X Y W H      "count left right" of the near-white pixels
                                         in the box (see white_span)
  pixels.py white-fraction SHOT          the fraction of near-white pixels
  pixels.py rock-coloured SHOT           of the "x y ..." lines on stdin, those with
                                         a rock or a mass drawn around that pixel
  pixels.py changed-off-banner A B       pixels that differ clearly between two
                                         screenshots away from the banner's rows
"""

import re
import sys

PICTURE_WIDTH, PICTURE_HEIGHT = 1024, 768  # pixels
WORLD_UNITS_PER_PIXEL = 0.09765625  # 100 world units across 1024 pixels
# The field the picture shows, in world units: x rightwards from its middle,
# y upwards from its bottom edge.
FIELD_LEFT, FIELD_RIGHT = -50.0, 50.0
FIELD_BOTTOM, FIELD_TOP = 0.0, 75.0

# Where the runs click the menus, in picture pixels.
TITLE_CLICK = (512, 384)  # any click on the title opens the mode choice
GAME_BUTTON = (257, 473)  # the choice screen's two buttons, well inside
TOY_BUTTON = (800, 473)   # their click regions
INSTRUCTIONS_CLICK = (512, 700)  # on "Click to continue", which starts play
MENU_CLICKS = {"title_click": TITLE_CLICK, "game_button": GAME_BUTTON,
               "toy_button": TOY_BUTTON, "instructions_click": INSTRUCTIONS_CLICK}

FORMATION_LINE = re.compile(r"^forming a new mass at (\S+), (\S+) with mass of (\S+)$")
# A fitted picture is a scaled copy: smoothing and the stream moving over the
# title leave a small mean difference, a wrong placement a large one.
MEAN_DIFFERENCE_LIMIT = 12  # of 255, per channel
BAR_DARK_LIMIT = 8  # of 255: a bar pixel brighter than this is not black
NEAR_WHITE = 230  # of 255: text drawn in white is brighter than this in every channel


# ---------------------------------------------------------------- pixels and world points

def world_to_picture(x, y):
    """The picture point, in fractional pixels, over a world point."""
    return PICTURE_WIDTH / 2 + x / WORLD_UNITS_PER_PIXEL, PICTURE_HEIGHT - y / WORLD_UNITS_PER_PIXEL


def world_to_pixel(x, y):
    """The picture pixel nearest a world point (ties to even, as Python rounds)."""
    picture_x, picture_y = world_to_picture(x, y)
    return round(picture_x), round(picture_y)


def pixel_to_world(x, y):
    """The world point a click on picture pixel (x, y) acts at."""
    return (x - PICTURE_WIDTH // 2) * WORLD_UNITS_PER_PIXEL, (PICTURE_HEIGHT - y) * WORLD_UNITS_PER_PIXEL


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


def formation_points(path):
    """(x, y, size) of every formation line in a console recording, in order."""
    matches = (FORMATION_LINE.match(line) for line in open(path))
    return [tuple(map(float, match.groups())) for match in matches if match]


def world_offset(width, height, x, y, stdout_path):
    points = formation_points(stdout_path)
    if not points:
        sys.exit(f"no formation line in {stdout_path}")
    world_x, world_y, _ = points[-1]
    left, top, picture_width, picture_height = fit(width, height)
    picture_x, picture_y = world_to_picture(world_x, world_y)
    drawn_x = left + picture_x * picture_width / PICTURE_WIDTH
    drawn_y = top + picture_y * picture_height / PICTURE_HEIGHT
    # The printed point is rounded to six digits, so it is drawn a hair off
    # the clicked pixel when the mapping is right, and a pixel or more off
    # when it is not.
    return abs(round_half_away(drawn_x) - x) + abs(round_half_away(drawn_y) - y)


def formation_pixels(stdout_path, x0, y0):
    """[((x, y), size)] for the pixel of each formation line's point (the last
    size for a pixel named twice), nearest to pixel (x0, y0) first."""
    points = {world_to_pixel(x, y): size for x, y, size in formation_points(stdout_path)}
    return sorted(points.items(), key=lambda p: ((p[0][0] - x0) ** 2 + (p[0][1] - y0) ** 2, p[0]))


# ---------------------------------------------------------------- what a screenshot shows

def rgb(path):
    from PIL import Image
    return Image.open(path).convert("RGB")


def mean_difference(a, b):
    """Mean absolute difference per channel (of 255) between two RGB images of one size."""
    from PIL import ImageChops, ImageStat
    return sum(ImageStat.Stat(ImageChops.difference(a, b)).mean) / 3


def shows_picture(shot_path, image_path):
    from PIL import Image
    shot = rgb(shot_path)
    left, top, picture_width, picture_height = fit(*shot.size)
    drawn = shot.crop((left, top, left + picture_width, top + picture_height))
    drawn = drawn.resize((PICTURE_WIDTH, PICTURE_HEIGHT), Image.BILINEAR)
    difference = mean_difference(drawn, rgb(image_path))
    bars = shot.copy()
    bars.paste((0, 0, 0), (left, top, left + picture_width, top + picture_height))
    brightest_bar = max(high for low, high in bars.getextrema())
    verdict = difference <= MEAN_DIFFERENCE_LIMIT and brightest_bar <= BAR_DARK_LIMIT
    print(f"{'yes' if verdict else 'no'}: {shot.size[0]}x{shot.size[1]} window, picture at "
          f"{left},{top} {picture_width}x{picture_height}, mean difference {difference:.1f}, "
          f"brightest bar pixel {brightest_bar}")
    return verdict


def box(shot_path, x, y, width, height):
    return rgb(shot_path).crop((x, y, x + width, y + height))


def stream_pixels(shot_path, x, y, width, height):
    """Pixels in the box that look like the particle stream (green or yellow:
    strong green, little blue)."""
    return sum(1 for r, g, b in box(shot_path, x, y, width, height).getdata() if g > 120 and b < 90)


def white_span(shot_path, x, y, width, height):
    """(count, left, right) for the near-white pixels in the box (text drawn in
    white): how many there are, and the window x of the outermost columns
    holding at least three of them (-1, -1 when none does)."""
    pixels = box(shot_path, x, y, width, height).load()
    columns = [sum(1 for row in range(height) if min(pixels[column, row]) > NEAR_WHITE) for column in range(width)]
    marked = [x + column for column, count in enumerate(columns) if count >= 3]
    return sum(columns), marked[0] if marked else -1, marked[-1] if marked else -1


def white_fraction(shot_path):
    """The fraction of near-white pixels, to three places."""
    pixels = list(rgb(shot_path).getdata())
    return round(sum(1 for r, g, b in pixels if min(r, g, b) > NEAR_WHITE) / len(pixels), 3)


def rock_coloured(shot_path, lines):
    """The lines ("x y ...") whose 9 x 9 pixel square holds at least 3 pixels
    coloured like a rock or a mass (red and blue both present, unlike the
    green and yellow stream and most of the dark sky)."""
    pixels = rgb(shot_path).load()
    for text in lines:
        x, y = map(int, text.split()[:2])
        around = [pixels[i, j] for i in range(max(x - 4, 0), min(x + 5, PICTURE_WIDTH))
                  for j in range(max(y - 4, 0), min(y + 5, PICTURE_HEIGHT))]
        if sum(1 for r, g, b in around if r > 80 and b > 50) >= 3:
            yield text


def changed_off_banner(a_path, b_path):
    """Pixels that differ clearly between two screenshots above and below the
    rows of the game-over banner and the stream (320 to 449)."""
    from PIL import ImageChops
    diff = ImageChops.difference(rgb(a_path), rgb(b_path))
    rows = (list(diff.crop((0, 0, PICTURE_WIDTH, 320)).getdata())
            + list(diff.crop((0, 450, PICTURE_WIDTH, PICTURE_HEIGHT)).getdata()))
    return sum(1 for pixel in rows if max(pixel) > 40)


# ---------------------------------------------------------------- commands

def main(arguments):
    command, values = arguments[0] if arguments else "", arguments[1:]
    if command == "menu-clicks":
        for name, (x, y) in MENU_CLICKS.items():
            print(f'{name}="{x} {y}"')
    elif command == "window-pixel":
        width, height = int(values[0]), int(values[1])
        print(*window_pixel(width, height, float(values[2]), float(values[3])))
    elif command == "world-point":
        print("%g, %g" % pixel_to_world(int(values[0]), int(values[1])))
    elif command == "world-offset":
        print(world_offset(*map(int, values[:4]), values[4]))
    elif command == "formation-pixels":
        for (x, y), size in formation_pixels(values[0], int(values[1]), int(values[2])):
            print(x, y, size)
    elif command == "shows-picture":
        return 0 if shows_picture(values[0], values[1]) else 1
    elif command == "stream-pixels":
        print(stream_pixels(values[0], *map(int, values[1:5])))
    elif command == "white-span":
        print(*white_span(values[0], *map(int, values[1:5])))
    elif command == "white-fraction":
        print(white_fraction(values[0]))
    elif command == "rock-coloured":
        for text in rock_coloured(values[0], sys.stdin):
            print(text, end="")
    elif command == "changed-off-banner":
        print(changed_off_banner(values[0], values[1]))
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
