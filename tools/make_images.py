#!/usr/bin/python3
"""Draws every image Orbivane loads and writes them under images/.

Usage: tools/make_images.py [OUTPUT_DIR]   writes the images (default: images/)
                                           and the desktop icons (default:
                                           dist/icons/hicolor/, else OUTPUT_DIR/icons/)
       tools/make_images.py --check        redraws them in memory and says
                                           which committed images and icons differ

Everything is computed from fixed seeds, so two runs write byte-identical
files. Needs Debian's python3-pil and python3-numpy, and for the lettering on
the screens the fonts of fonts-league-spartan (League Spartan, SIL Open Font
License 1.1) and fonts-dejavu-core (DejaVu Sans, Bitstream Vera licence), read
from their Debian paths. The images are committed, so the game itself needs
neither Python nor the fonts.

How the game draws what is made here:
- Sprites are drawn on a unit square with straight-alpha blending and an alpha
  test that passes anything above 0, sampled with bilinear filtering and no
  mipmaps. So every sprite is a power of two, fully transparent pixels have
  alpha exactly 0 (and carry the colour of their neighbours, so filtering
  leaves no dark fringe), and nothing touches the border.
- particle, selector and goal are tinted by the game: they are white or light
  grey wherever they show.
- The five screens are stretched over the whole 1024 x 768 window and are
  stored at exactly that size. The loader enlarges a side that is not a power
  of two to the next one by repeating the nearest row (768 rows become 1024)
  and the game draws the texture back at 768 rows; measured on the
  instruction screen this comes out as close to the original picture (mean
  error 0.47 of 255) as storing a 1024 x 1024 picture squashed beforehand
  (0.54), and the files stay undistorted for anyone looking at them.
"""

import math
import sys
from pathlib import Path

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

WINDOW_WIDTH = 1024   # pixels; the screens are laid out in window pixels
WINDOW_HEIGHT = 768
SCREEN_SUPERSAMPLE = 2   # screens are drawn at twice the size, then reduced
SPRITE_SUPERSAMPLE = 4   # sprites likewise, at four times

TITLE_FONT = "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Black.otf"
HEADING_FONT = "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf"
BODY_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
BODY_BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# Click regions of the mode choice, in window pixels, inclusive on all sides;
# the toy's runs on past the window's right edge, so here it stops there.
GAME_BUTTON = (71, 447, 444, 500)
TOY_BUTTON = (621, 447, 1023, 500)
# The buttons as drawn: mirror images of each other about the window's middle,
# each as far from its edge of the window as the game region's left side, so
# both lie inside their click regions.
GAME_BUTTON_DRAWN = (GAME_BUTTON[0], GAME_BUTTON[1], WINDOW_WIDTH - 1 - TOY_BUTTON[0], GAME_BUTTON[3])
TOY_BUTTON_DRAWN = (TOY_BUTTON[0], TOY_BUTTON[1], WINDOW_WIDTH - 1 - GAME_BUTTON[0], TOY_BUTTON[3])

STREAM_GREEN = (0.0, 0.8, 0.0)   # the game's two particle tints
STREAM_YELLOW = (1.0, 1.0, 0.0)
LIGHT = np.array([-0.55, 0.6, 0.58])  # rocks are lit from the upper left
LIGHT = LIGHT / np.linalg.norm(LIGHT)


# ---------------------------------------------------------------- helpers

def smoothstep(edge0, edge1, x):
    t = np.clip((x - edge0) / np.maximum(edge1 - edge0, 1e-9), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def sprite_grid(width, height, half_width=1.0, half_height=1.0):
    """Pixel-centre coordinates at supersampled size: x right, y up."""
    w, h = width * SPRITE_SUPERSAMPLE, height * SPRITE_SUPERSAMPLE
    xs = ((np.arange(w) + 0.5) / w * 2.0 - 1.0) * half_width
    ys = -((np.arange(h) + 0.5) / h * 2.0 - 1.0) * half_height
    return np.meshgrid(xs, ys)


def value_noise(height, width, cells_y, cells_x, rng):
    """A random lattice smoothed by bicubic interpolation, about [0, 1]."""
    lattice = rng.random((cells_y + 3, cells_x + 3)).astype(np.float32)
    image = Image.fromarray(lattice, "F").resize((width, height), Image.BICUBIC, box=(1, 1, cells_x + 1, cells_y + 1))
    return np.asarray(image, float)


def fractal_noise(height, width, cells, octaves, rng, persistence=0.5):
    """Octaves of value noise, normalised to [0, 1]."""
    total = np.zeros((height, width))
    amplitude, weight = 1.0, 0.0
    aspect = width / height
    for octave in range(octaves):
        cy = cells * 2 ** octave
        cx = max(1, int(round(cy * aspect)))
        total += amplitude * value_noise(height, width, cy, cx, rng)
        weight += amplitude
        amplitude *= persistence
    return total / weight


def box_reduce(array, factor):
    h, w = array.shape[0] // factor, array.shape[1] // factor
    shape = (h, factor, w, factor) + array.shape[2:]
    return array.reshape(shape).mean(axis=(1, 3))


def box_blur(array, radius):
    """Separable box blur of a 2-D or 3-D array, edges clamped."""
    if radius < 1:
        return array
    out = array
    for axis in (0, 1):
        pad = [(0, 0)] * array.ndim
        pad[axis] = (radius + 1, radius)
        padded = np.pad(out, pad, mode="edge")
        summed = np.cumsum(padded, axis=axis)
        n = out.shape[axis]
        upper = np.take(summed, np.arange(2 * radius + 1, 2 * radius + 1 + n), axis=axis)
        lower = np.take(summed, np.arange(0, n), axis=axis)
        out = (upper - lower) / (2 * radius + 1)
    return out


def bleed_colour(rgb, alpha):
    """Gives transparent pixels the colour of the nearest visible ones, so
    bilinear filtering at a sprite's edge blends towards the right colour."""
    filled = rgb.copy()
    known = alpha > 0
    radius = 1
    while not known.all() and radius < max(alpha.shape):
        weight = box_blur(alpha, radius)
        colour = box_blur(rgb * alpha[..., None], radius) / np.maximum(weight, 1e-12)[..., None]
        reach = (weight > 1e-6) & ~known
        filled[reach] = colour[reach]
        known = known | reach
        radius *= 2
    return filled


def finish_sprite(rgb, alpha):
    """Supersampled straight-alpha colour in [0, 1] -> RGBA image."""
    premultiplied = box_reduce(rgb * alpha[..., None], SPRITE_SUPERSAMPLE)
    alpha = box_reduce(alpha, SPRITE_SUPERSAMPLE)
    alpha8 = np.round(np.clip(alpha, 0, 1) * 255).astype(np.uint8)
    alpha8[0, :] = alpha8[-1, :] = 0
    alpha8[:, 0] = alpha8[:, -1] = 0
    visible = alpha8 > 0
    rgb = np.where(visible[..., None], premultiplied / np.maximum(alpha, 1e-12)[..., None], 0.0)
    rgb = bleed_colour(np.clip(rgb, 0, 1), np.where(visible, alpha, 0.0))
    rgba = np.dstack([np.round(rgb * 255).astype(np.uint8), alpha8])
    return Image.fromarray(rgba, "RGBA")


def grey_sprite(brightness, alpha):
    return finish_sprite(np.repeat(np.asarray(brightness, float)[..., None] * np.ones(alpha.shape)[..., None], 3, axis=2), alpha)


def soft(mask, radius):
    """Gaussian blur of an L mask, worked only around what the mask covers."""
    box = mask.getbbox()
    if box is None or radius <= 0:
        return mask
    margin = int(math.ceil(3 * radius)) + 2
    box = (max(0, box[0] - margin), max(0, box[1] - margin),
           min(mask.width, box[2] + margin), min(mask.height, box[3] + margin))
    result = Image.new("L", mask.size, 0)
    result.paste(mask.crop(box).filter(ImageFilter.GaussianBlur(radius)), box[:2])
    return result


def grow(mask, radius):
    """The mask widened by about radius pixels, with a soft edge."""
    return soft(mask, radius).point(lambda v: min(255, v * 4))


def polar(x, y):
    return np.hypot(x, y), np.arctan2(y, x)


def ring(r, radius, half_width, softness):
    """1 on a ring of the given radius, fading over softness at its edges."""
    return 1.0 - smoothstep(half_width, half_width + softness, np.abs(r - radius))


# ---------------------------------------------------------------- plain swatches

def swatch(colour):
    return Image.new("RGB", (64, 64), colour)


# ---------------------------------------------------------------- particle

def make_particle():
    """A glowing streak for a quad 5 x 2 world units (texture 128 x 64): a
    bright thin core with a faint halo, both tapering towards the ends. The
    stream is dense at a high frame rate, so the halo is kept faint and the
    core carries it; at a low one the particles stand apart, so the streak
    runs nearly the quad's whole length."""
    x, y = sprite_grid(128, 64, 2.5, 1.0)   # world units of the drawn quad
    along = np.abs(x)
    core_width = 0.26 * (1.0 - 0.45 * (along / 2.4) ** 2)
    core = np.exp(-(along / 1.75) ** 3) * np.exp(-(y / core_width) ** 2)
    halo = np.exp(-(along / 2.0) ** 2.5) * np.exp(-(y / 0.5) ** 2)
    alpha = np.clip(0.95 * core + 0.24 * halo, 0, 1)
    alpha *= 1.0 - smoothstep(2.2, 2.45, along)
    alpha *= 1.0 - smoothstep(0.8, 0.95, np.abs(y))
    brightness = 0.55 + 0.45 * np.clip(core / np.maximum(alpha, 1e-6), 0, 1)
    return grey_sprite(brightness, alpha)


# ---------------------------------------------------------------- selector

def make_selector():
    """A thin ring with three brackets and three inward pointers, so a
    turning ring is seen to turn. Tinted blue while hovered, red while held."""
    x, y = sprite_grid(256, 256)
    r, theta = polar(x, y)
    px = 2.0 / 256   # one texture pixel in these coordinates
    shape = ring(r, 0.84, 2.5 * px, 1.5 * px)
    shape = np.maximum(shape, 0.25 * ring(r, 0.84, 8 * px, 6 * px))
    for k in range(3):
        angle = math.pi / 2 + k * 2 * math.pi / 3
        delta = np.abs(np.angle(np.exp(1j * (theta - angle))))
        bracket = ring(r, 0.92, 4 * px, 1.5 * px) * (1 - smoothstep(0.3, 0.3 + 2 * px, delta))
        pointer = (1 - smoothstep(0.0, 1.5 * px, r * delta - 0.7 * (r - 0.7))) * smoothstep(0.7, 0.7 + px, r) * (r < 0.85)
        shape = np.maximum.reduce([shape, bracket, pointer])
    shape *= 1.0 - smoothstep(0.97, 0.99, r)
    return grey_sprite(np.ones_like(shape), shape)


def tick(x, y, angle, r0, r1, half_width, softness):
    """A radial bar from radius r0 to r1 at the given angle."""
    along = x * math.cos(angle) + y * math.sin(angle)
    across = -x * math.sin(angle) + y * math.cos(angle)
    inside_width = 1.0 - smoothstep(half_width, half_width + softness, np.abs(across))
    inside_length = smoothstep(r0 - softness, r0, along) * (1.0 - smoothstep(r1, r1 + softness, along))
    return inside_width * inside_length


# ---------------------------------------------------------------- goal

def make_goal():
    """A target: a faint disc, an outer ring, an inner ring, a centre dot and
    four notches. Light grey and white, so the game's tint and its half
    transparency read clearly."""
    x, y = sprite_grid(128, 128)
    r, theta = polar(x, y)
    px = 2.0 / 128
    disc = 0.22 * (1.0 - smoothstep(0.9, 0.9 + px, r))
    outer = ring(r, 0.84, 3.5 * px, 1.2 * px)
    inner = ring(r, 0.5, 3 * px, 1.2 * px)
    dot = 1.0 - smoothstep(0.12, 0.12 + 1.2 * px, r)
    notches = np.zeros_like(r)
    for k in range(4):
        notches = np.maximum(notches, tick(x, y, k * math.pi / 2, 0.62, 0.96, 3 * px, 1.2 * px))
    lines = np.maximum.reduce([outer, inner, dot, notches])
    alpha = np.maximum(disc, lines)
    brightness = 0.72 + 0.28 * lines
    return grey_sprite(brightness, alpha)


# ---------------------------------------------------------------- collapse effects

def make_field(rng):
    """A swirling lens of violet light, spiral arms winding onto the point."""
    x, y = sprite_grid(256, 256)
    r, theta = polar(x, y)
    noise = fractal_noise(*r.shape, 6, 4, rng)
    swirl = theta + 5.5 * np.log(np.maximum(r, 1e-3))
    arms = 0.5 + 0.5 * np.cos(3 * swirl + 2.5 * noise)
    arms = arms ** 2.2
    falloff = 1.0 - smoothstep(0.55, 0.98, r)
    inner = np.exp(-(r / 0.2) ** 2)
    alpha = np.clip((0.25 + 0.6 * arms) * falloff * (0.8 + 0.4 * noise) + 0.7 * inner, 0, 1)
    alpha *= 1.0 - smoothstep(0.96, 0.995, r)
    glow = np.clip(arms * (1 - r) + inner, 0, 1)
    rgb = np.dstack([0.45 + 0.5 * glow, 0.3 + 0.55 * glow, 0.85 + 0.15 * glow])
    return finish_sprite(np.clip(rgb, 0, 1), alpha)


def make_disk(rng):
    """A shockwave: a bright front at the rim over a faint, mottled disc."""
    x, y = sprite_grid(256, 256)
    r, theta = polar(x, y)
    noise = fractal_noise(*r.shape, 8, 4, rng)
    front = np.exp(-((r - 0.88) / 0.05) ** 2)
    wake = np.exp(-((r - 0.88) / 0.2) ** 2) * (r < 0.88)
    body = 0.18 * (0.6 + 0.8 * noise) * smoothstep(0.0, 0.7, r)
    alpha = np.clip(0.95 * front + 0.45 * wake + body, 0, 1)
    alpha *= 1.0 - smoothstep(0.95, 0.99, r)
    heat = np.clip(front + 0.4 * wake, 0, 1)
    rgb = np.dstack([0.6 + 0.4 * heat, 0.8 + 0.2 * heat, np.ones_like(r)])
    return finish_sprite(rgb, alpha)


def make_splosion(rng):
    """A burst: a white-hot centre, rays of light and flying debris."""
    x, y = sprite_grid(256, 256)
    r, theta = polar(x, y)
    flash = np.exp(-(r / 0.22) ** 2)
    rays = np.zeros_like(r)
    for _ in range(22):
        angle = rng.uniform(-math.pi, math.pi)
        reach = rng.uniform(0.45, 0.92)
        width = rng.uniform(0.012, 0.03)
        delta = np.angle(np.exp(1j * (theta - angle)))
        rays = np.maximum(rays, np.exp(-(delta * r / width) ** 2) * (1 - smoothstep(0.2, reach, r)))
    debris, debris_shade = np.zeros_like(r), np.zeros_like(r)
    for _ in range(26):
        angle = rng.uniform(-math.pi, math.pi)
        distance = rng.uniform(0.35, 0.85)
        size = rng.uniform(0.02, 0.045)
        cx, cy = distance * math.cos(angle), distance * math.sin(angle)
        near = window(x, y, cx, cy, 2 * size)
        coverage, shade = debris_chunk(x[near] - cx, y[near] - cy, size, rng)
        debris_shade[near] = np.where(coverage > debris[near], shade, debris_shade[near])
        debris[near] = np.maximum(debris[near], coverage)
    light = np.clip(flash + 0.75 * rays, 0, 1)
    alpha = np.clip(np.maximum(light, debris), 0, 1) * (1 - smoothstep(0.94, 0.99, r))
    warm = np.dstack([np.ones_like(r), 0.75 + 0.25 * flash, 0.45 + 0.55 * flash])
    rock = debris_shade[..., None] * np.array([0.75, 0.6, 0.48])
    share = debris / np.maximum(debris + light, 1e-6)
    rgb = warm * (1 - share[..., None]) + rock * share[..., None]
    return finish_sprite(rgb, alpha)


def window(x, y, cx, cy, reach):
    """The slices of a sprite grid that hold the square of half side reach
    around (cx, cy)."""
    cols = np.nonzero(np.abs(x[0] - cx) <= reach)[0]
    rows = np.nonzero(np.abs(y[:, 0] - cy) <= reach)[0]
    return slice(rows[0], rows[-1] + 1), slice(cols[0], cols[-1] + 1)


def debris_chunk(x, y, size, rng):
    """A small angular shard, lit from the upper left: (coverage, shade)."""
    r, theta = polar(x, y)
    radius = np.full_like(r, np.inf)
    for a in np.sort(rng.uniform(-math.pi, math.pi, 5)):
        cos_delta = np.cos(theta - a)
        radius = np.where(cos_delta > 1e-3, np.minimum(radius, size * rng.uniform(0.7, 1.0) / np.maximum(cos_delta, 1e-3)), radius)
    radius = np.minimum(radius, 1.6 * size)
    coverage = 1.0 - smoothstep(radius, radius + 0.004, r)
    shade = 0.55 + 0.45 * np.clip((LIGHT[0] * x + LIGHT[1] * y) / size, -1, 1)
    return coverage, shade


# ---------------------------------------------------------------- mass

def make_mass(rng):
    """A dark sphere with a glowing rim: a gravity well."""
    x, y = sprite_grid(128, 128)
    r, theta = polar(x, y)
    body = 1.0 - smoothstep(0.62, 0.63, r)
    z = np.sqrt(np.clip(1 - (r / 0.63) ** 2, 0, 1))
    n = np.dstack([x / 0.63, y / 0.63, z])
    lit = np.clip(n @ LIGHT, 0, 1)
    noise = fractal_noise(*r.shape, 4, 4, rng)
    shade = 0.12 + 0.45 * lit * (0.7 + 0.3 * noise)
    halo = np.exp(-((r - 0.63) / 0.12) ** 2) * (r > 0.6)
    alpha = np.clip(body + 0.7 * halo, 0, 1) * (1 - smoothstep(0.95, 0.99, r))
    rgb = np.dstack([shade * 0.9 + halo * 0.5, shade * 0.85 + halo * 0.7, shade + halo])
    return finish_sprite(np.clip(rgb, 0, 1), alpha)


# ---------------------------------------------------------------- rocks

class RockStyle:
    def __init__(self, seed, colour, outline, elongation, tilt, roughness, craters, knobs, facets, speckle):
        self.seed = seed
        self.colour = np.array(colour)   # albedo, linear-ish 0..1
        self.outline = outline           # list of (harmonic, amplitude) for the silhouette
        self.elongation = elongation     # x stretch before the tilt
        self.tilt = tilt                 # radians
        self.roughness = roughness       # height of the fractal surface relief
        self.craters = craters           # count
        self.knobs = knobs               # count of raised lumps
        self.facets = facets             # 0 for a rounded rock, else planes of a cut stone
        self.speckle = speckle           # strength of the albedo mottling


ROCK_STYLES = [
    # rock1: a round grey stone pitted with small craters
    RockStyle(11, (0.62, 0.63, 0.66), [(2, 0.06), (3, 0.05), (5, 0.03)], 1.05, 0.3, 0.05, 14, 0, 0, 0.35),
    # rock2: a long brown potato with a few big craters
    RockStyle(23, (0.66, 0.5, 0.36), [(2, 0.04), (3, 0.06), (4, 0.03)], 1.5, 0.55, 0.04, 3, 0, 0, 0.3),
    # rock3: a long angular slab of blue-grey slate, cut into facets
    RockStyle(37, (0.56, 0.6, 0.68), [], 1.5, -0.4, 0.015, 0, 0, 9, 0.2),
    # rock4: a lumpy rust-red iron rock covered in knobs
    RockStyle(41, (0.68, 0.36, 0.27), [(2, 0.05), (3, 0.08), (4, 0.06), (6, 0.03)], 1.1, 1.1, 0.06, 2, 14, 0, 0.4),
    # rock5: a pale, glassy ice chunk with sharp facets
    RockStyle(53, (0.78, 0.86, 0.95), [], 1.0, 0.9, 0.01, 0, 0, 7, 0.12),
]


def rock_outline(theta, style, rng):
    """Radius of the silhouette at each angle (before elongation)."""
    if style.facets:
        angles = np.sort(rng.uniform(-math.pi, math.pi, style.facets + 2))
        radius = np.full_like(theta, np.inf)
        distance = 0.78
        for a in angles:
            d = distance * rng.uniform(0.88, 1.0)
            cos_delta = np.cos(theta - a)
            radius = np.where(cos_delta > 1e-3, np.minimum(radius, d / np.maximum(cos_delta, 1e-3)), radius)
        return np.minimum(radius, 0.95)
    radius = 0.74 * np.ones_like(theta)
    for harmonic, amplitude in style.outline:
        radius = radius + 0.74 * amplitude * np.cos(harmonic * theta + rng.uniform(0, 2 * math.pi))
    return radius


def rock_height(u, v, normalised, style, rng):
    """Relief of the rock's lit face in its own frame (u, v)."""
    size = u.shape[0]
    dome = np.sqrt(np.clip(1 - normalised ** 2, 0, 1))
    height = 0.55 * dome ** 0.8
    if style.facets:
        cut = np.full_like(u, np.inf)
        for _ in range(style.facets * 2):
            nx, ny = rng.normal(0, 1, 2) * 0.55
            cut = np.minimum(cut, rng.uniform(0.42, 0.56) - nx * u - ny * v)
        height = np.minimum(height + 0.1, cut) * smoothstep(0.0, 0.15, dome)
    height += style.roughness * (fractal_noise(size, size, 4, 5, rng) - 0.5)
    for _ in range(style.craters):
        height += crater(u, v, rng)
    for _ in range(style.knobs):
        cx, cy = rng.uniform(-0.6, 0.6, 2)
        radius = rng.uniform(0.1, 0.2)
        height += 0.06 * np.exp(-((u - cx) ** 2 + (v - cy) ** 2) / radius ** 2)
    return height


def crater(u, v, rng):
    """A shallow bowl with a soft raised rim; small ones far outnumber big."""
    cx, cy = rng.uniform(-0.55, 0.55, 2)
    radius = 0.06 + 0.16 * rng.random() ** 2.5
    depth = rng.uniform(0.5, 1.0)
    d = np.hypot(u - cx, v - cy) / radius
    bowl = -0.45 * radius * depth * np.clip(1 - d ** 2, 0, 1) ** 1.5
    rim = 0.1 * radius * depth * np.exp(-((d - 1.05) / 0.3) ** 2)
    return bowl + rim


def make_rock(style):
    rng = np.random.default_rng(style.seed)
    x, y = sprite_grid(128, 128)
    c, s = math.cos(style.tilt), math.sin(style.tilt)
    u = (x * c + y * s) / style.elongation   # the rock's own frame, long axis along u
    v = -x * s + y * c
    r, theta = polar(u, v)
    outline = rock_outline(theta, style, rng)
    reach = np.hypot(outline * np.cos(theta) * style.elongation, outline * np.sin(theta)).max()
    fit = 0.9 / reach   # the widest point lands 5 % inside the sprite's edge
    normalised = r / (outline * fit)
    alpha = 1.0 - smoothstep(0.985, 1.0, normalised)
    height = rock_height(u / fit, v / fit, normalised, style, rng)
    albedo = rock_albedo(r.shape[0], style, rng)
    return finish_sprite(shade_rock(height, albedo, normalised), alpha)


def rock_albedo(size, style, rng):
    mottle = fractal_noise(size, size, 3, 5, rng)
    grain = fractal_noise(size, size, 24, 2, rng)
    factor = 1.0 + style.speckle * (mottle - 0.5) * 1.6 + 0.12 * (grain - 0.5)
    return style.colour[None, None, :] * factor[..., None]


def shade_rock(height, albedo, normalised):
    step = 2.0 / height.shape[0]
    gy, gx = np.gradient(height, step)
    normal = np.dstack([-gx, gy, np.ones_like(height)])
    normal /= np.linalg.norm(normal, axis=2, keepdims=True)
    diffuse = np.clip(normal @ LIGHT, 0, 1)
    half = LIGHT + np.array([0, 0, 1.0])
    half /= np.linalg.norm(half)
    specular = np.clip(normal @ half, 0, 1) ** 24 * 0.25
    rim = smoothstep(0.8, 1.0, normalised) * 0.12   # keeps the dark side off the black sky
    light = 0.2 + 0.95 * diffuse
    rgb = albedo * light[..., None] + specular[..., None] + rim[..., None] * np.array([0.55, 0.65, 0.85])
    return np.clip(rgb, 0, 1)


# ---------------------------------------------------------------- screens

class Canvas:
    """A screen being drawn, in window pixels (scaled up internally)."""

    def __init__(self, rgb):
        self.rgb = rgb   # float array, supersampled, 0..1

    @property
    def scale(self):
        return SCREEN_SUPERSAMPLE

    def mask(self):
        h, w = self.rgb.shape[:2]
        return Image.new("L", (w, h), 0)

    def paint(self, mask, colour, opacity=1.0):
        """Covers the canvas with colour where the mask is set."""
        box = mask.getbbox()
        if box is None:
            return
        left, top, right, bottom = box
        a = np.asarray(mask.crop(box), float)[..., None] / 255.0 * opacity
        region = self.rgb[top:bottom, left:right]
        self.rgb[top:bottom, left:right] = region * (1 - a) + np.array(colour) * a

    def add(self, mask, colour, strength=1.0):
        """Adds light of the given colour where the mask is set."""
        box = mask.getbbox()
        if box is None:
            return
        left, top, right, bottom = box
        a = np.asarray(mask.crop(box), float)[..., None] / 255.0 * strength
        region = self.rgb[top:bottom, left:right]
        self.rgb[top:bottom, left:right] = np.clip(region + np.array(colour) * a, 0, 1)

    def font(self, path, size):
        return ImageFont.truetype(path, int(round(size * self.scale)))

    def text_mask(self, xy, text, font, anchor="la"):
        mask = self.mask()
        ImageDraw.Draw(mask).text((xy[0] * self.scale, xy[1] * self.scale), text, font=font, fill=255, anchor=anchor)
        return mask

    def text(self, xy, text, font, colour, anchor="la", glow=None, shadow=True):
        mask = self.text_mask(xy, text, font, anchor)
        if shadow:
            offset = soft(mask.transform(mask.size, Image.AFFINE, (1, 0, -2, 0, 1, -2)), 3)
            self.paint(offset, (0, 0, 0), 0.8)
        if glow:
            self.add(soft(mask, glow[1] * self.scale), glow[0], 1.0)
        self.paint(mask, colour)

    def text_width(self, text, font):
        return font.getlength(text) / self.scale

    def finish(self):
        image = Image.fromarray(np.round(np.clip(self.rgb, 0, 1) * 255).astype(np.uint8), "RGB")
        return image.reduce(SCREEN_SUPERSAMPLE)


def space_rgb(rng, nebula_strength, calm_band, star_count=1400):
    """Deep space at supersampled window size: a dark gradient, faint nebula
    and stars. calm_band is the half height, in window pixels, of the quiet
    strip kept around the middle line where the stream runs."""
    h, w = WINDOW_HEIGHT * SCREEN_SUPERSAMPLE, WINDOW_WIDTH * SCREEN_SUPERSAMPLE
    rows = (np.arange(h)[:, None] + 0.5) / SCREEN_SUPERSAMPLE
    cols = (np.arange(w)[None, :] + 0.5) / SCREEN_SUPERSAMPLE
    base = np.array([0.012, 0.014, 0.035])
    corner = np.array([0.03, 0.02, 0.06])
    gradient = np.clip(np.hypot(cols - 850, rows - 120) / 1000, 0, 1)[..., None]
    rgb = base * gradient + corner * (1 - gradient)
    rgb = np.broadcast_to(rgb, (h, w, 3)).copy()
    calm = 0.3 + 0.7 * smoothstep(calm_band * 0.5, calm_band * 1.6, np.abs(rows - WINDOW_HEIGHT / 2))
    rgb += nebula(h, w, rng, nebula_strength) * calm[..., None]
    stars(rgb, rng, star_count, calm)
    return rgb


def nebula(h, w, rng, strength):
    """Soft clouds of violet, blue and teal with brighter filaments, drawn
    at a quarter of the size and smoothly enlarged."""
    small_h, small_w = h // 4, w // 4
    cloud = smoothstep(0.38, 0.8, fractal_noise(small_h, small_w, 2, 5, rng, 0.55))
    ridges = 1.0 - np.abs(2.0 * fractal_noise(small_h, small_w, 4, 5, rng, 0.5) - 1.0)
    intensity = cloud * (0.35 + 0.9 * ridges ** 4)
    hue = fractal_noise(small_h, small_w, 2, 3, rng)
    violet = np.array([0.21, 0.07, 0.30])
    blue = np.array([0.05, 0.08, 0.26])
    teal = np.array([0.02, 0.15, 0.19])
    low, high = np.clip(1 - 2 * hue, 0, 1)[..., None], np.clip(2 * hue - 1, 0, 1)[..., None]
    colour = teal * low + violet * high + blue * (1 - low - high)
    layer = np.clip(colour * intensity[..., None] * strength, 0, 1).astype(np.float32)
    channels = [Image.fromarray(layer[..., c], "F").resize((w, h), Image.BICUBIC) for c in range(3)]
    return np.dstack([np.asarray(c, float) for c in channels])


def stars(rgb, rng, count, calm):
    """count stars, most of them faint; those near the middle line dimmer."""
    h, w = rgb.shape[:2]
    for _ in range(count):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        magnitude = rng.random() ** 4
        quiet = calm[int(y), 0]
        brightness = (0.15 + 0.85 * magnitude) * (0.25 + 0.75 * quiet)
        tint = np.array([1.0, 1.0, 1.0]) + rng.uniform(-0.15, 0.15) * np.array([1.0, 0.2, -1.0])
        radius = 0.6 + 1.6 * magnitude
        star(rgb, x, y, radius * SCREEN_SUPERSAMPLE / 2, brightness, tint, magnitude > 0.6)


def star(rgb, x, y, radius, brightness, tint, flare):
    reach = int(math.ceil(radius * (6 if flare else 3)))
    x0, x1 = max(0, int(x) - reach), min(rgb.shape[1], int(x) + reach + 1)
    y0, y1 = max(0, int(y) - reach), min(rgb.shape[0], int(y) + reach + 1)
    yy, xx = np.mgrid[y0:y1, x0:x1] + 0.5
    d2 = (xx - x) ** 2 + (yy - y) ** 2
    light = np.exp(-d2 / (radius ** 2))
    if flare:
        light += 0.35 * np.exp(-np.abs(xx - x) / radius - (yy - y) ** 2 / (0.3 * radius) ** 2)
        light += 0.35 * np.exp(-np.abs(yy - y) / radius - (xx - x) ** 2 / (0.3 * radius) ** 2)
        light += 0.15 * np.exp(-d2 / (3 * radius) ** 2)
    rgb[y0:y1, x0:x1] = np.clip(rgb[y0:y1, x0:x1] + brightness * light[..., None] * tint, 0, 1)


def make_background():
    rng = np.random.default_rng(7)
    canvas = Canvas(space_rgb(rng, 0.55, 70))
    return canvas.finish()


# ---------------------------------------------------------------- stream art

def stream_path(masses, start=(-50.0, 37.5), heading=0.0, length=160.0, step=0.05):
    """World points of one particle under the game's pull (100 x size / d
    towards each mass within sqrt(2) x size) at the constant speed of 100."""
    px, py = start
    vx, vy = 100 * math.cos(heading), 100 * math.sin(heading)
    dt = step / 100
    points = [(px, py)]
    for _ in range(int(length / step)):
        ax = ay = 0.0
        for mx, my, size in masses:
            dx, dy = mx - px, my - py
            d2 = dx * dx + dy * dy
            if d2 > 2 * size * size or d2 < 1e-6:
                continue
            ax, ay = ax + size / d2 * 100 * dx, ay + size / d2 * 100 * dy
        vx, vy = vx + ax * dt, vy + ay * dt
        speed = math.hypot(vx, vy)
        vx, vy = vx / speed * 100, vy / speed * 100
        px, py = px + vx * dt, py + vy * dt
        points.append((px, py))
    return points


def world_to_window(x, y):
    return (x + 50) * WINDOW_WIDTH / 100, (75 - y) * WINDOW_HEIGHT / 75


def draw_stream(canvas, points, rng, width=3.0):
    """A glowing green stream along window points, with the odd yellow
    particle in it, as the game's stream shows one in ten."""
    s = canvas.scale
    scaled = [(x * s, y * s) for x, y in points]
    glow, core, yellow = canvas.mask(), canvas.mask(), canvas.mask()
    ImageDraw.Draw(glow).line(scaled, fill=255, width=int(5 * width * s), joint="curve")
    ImageDraw.Draw(core).line(scaled, fill=255, width=int(width * s), joint="curve")
    spacing = 5
    for i in range(0, len(points) - spacing, spacing):
        if rng.random() < 0.12:
            ImageDraw.Draw(yellow).line(scaled[i:i + spacing + 1], fill=255, width=int(1.4 * width * s))
    canvas.add(soft(glow, 5 * width * s / 2), (0.0, 0.55, 0.08))
    canvas.paint(soft(core, 0.6 * s), (0.3, 0.95, 0.3))
    canvas.add(soft(yellow, 2 * s), (0.9, 0.9, 0.0), 0.6)
    canvas.paint(soft(yellow, 0.6 * s), (1.0, 1.0, 0.3), 0.9)


def paste_sprite(canvas, sprite, centre, size, tint=(1, 1, 1), opacity=1.0):
    """Draws a sprite image centred at a window point, size window pixels."""
    s = canvas.scale
    pixels = max(1, int(round(size * s)))
    array = np.asarray(sprite.resize((pixels, pixels), Image.LANCZOS), float) / 255.0
    x0, y0 = int(round(centre[0] * s - pixels / 2)), int(round(centre[1] * s - pixels / 2))
    h, w = canvas.rgb.shape[:2]
    sx0, sy0 = max(0, -x0), max(0, -y0)
    sx1, sy1 = min(pixels, w - x0), min(pixels, h - y0)
    if sx0 >= sx1 or sy0 >= sy1:
        return
    part = array[sy0:sy1, sx0:sx1]
    a = np.clip(part[..., 3:4] * opacity, 0, 1)
    region = canvas.rgb[y0 + sy0:y0 + sy1, x0 + sx0:x0 + sx1]
    canvas.rgb[y0 + sy0:y0 + sy1, x0 + sx0:x0 + sx1] = region * (1 - a) + np.clip(part[..., :3], 0, 1) * np.array(tint) * a


def scatter_rocks(canvas, rocks, rng, count, keep_out):
    """Rocks at their drawn size, about 10 window pixels across, kept out of
    the given circles (x, y, radius in window pixels)."""
    for _ in range(count):
        x, y = rng.uniform(0, WINDOW_WIDTH), rng.uniform(0, WINDOW_HEIGHT)
        rock = rocks[rng.integers(0, len(rocks))]
        if any(math.hypot(x - kx, y - ky) < kr for kx, ky, kr in keep_out):
            continue
        paste_sprite(canvas, rock, (x, y), rng.uniform(10, 13))


def draw_mass(canvas, rock, centre, size):
    """A mass: its rock grown large, in a faint violet well of light."""
    s = canvas.scale
    well = canvas.mask()
    r = size * 0.9
    ImageDraw.Draw(well).ellipse([(centre[0] - r) * s, (centre[1] - r) * s, (centre[0] + r) * s, (centre[1] + r) * s], fill=255)
    canvas.add(soft(well, size * 0.35 * s), (0.12, 0.08, 0.22))
    paste_sprite(canvas, rock, centre, size)


def draw_lit_target(canvas, goal, centre, size):
    s = canvas.scale
    glow = canvas.mask()
    r = size * 0.55
    ImageDraw.Draw(glow).ellipse([(centre[0] - r) * s, (centre[1] - r) * s, (centre[0] + r) * s, (centre[1] + r) * s], fill=255)
    canvas.add(soft(glow, size * 0.2 * s), (0.25, 0.28, 0.3))
    paste_sprite(canvas, goal, centre, size)


def rock_list(sprites):
    return [sprites[f"rock{i}"] for i in range(1, 6)]


# ---------------------------------------------------------------- title

# World x, y, size. The small rock sits just at the edge of its reach, so the
# stream rises only a little towards it, then swings down round the big one.
TITLE_MASSES = [(-40.0, 62.0, 18.0, "rock4"), (-5.0, 30.0, 26.0, "rock2")]
TITLE_TARGET_X = 24.0   # world x where the stream passes through the lit target
TITLE_FORMATION = (840, 330)   # window pixels: a mass being gathered, clear of the stream


def make_titlescreen(sprites):
    rng = np.random.default_rng(101)
    canvas = Canvas(space_rgb(rng, 0.9, 0))
    # the masses drawn somewhat larger than in play, for the poster's sake
    centres = [(world_to_window(x, y), size * 0.3 * 10.24 * 1.8, name) for x, y, size, name in TITLE_MASSES]
    path = [world_to_window(x, y) for x, y in stream_path([m[:3] for m in TITLE_MASSES])]
    target = next(p for p in path if p[0] >= world_to_window(TITLE_TARGET_X, 0)[0])
    formation = TITLE_FORMATION
    keep_out = [(c[0], c[1], size * 0.9) for c, size, _ in centres] + [
        (512, 175, 330), (512, 700, 200), (target[0], target[1], 60), (formation[0], formation[1], 90)]
    scatter_rocks(canvas, rock_list(sprites), rng, 140, keep_out)
    paste_sprite(canvas, sprites["field"], formation, 170, opacity=0.8)
    paste_sprite(canvas, sprites["rock3"], formation, 26)
    for centre, size, name in centres:
        draw_mass(canvas, sprites[name], centre, size)
    draw_stream(canvas, path, rng, 3.5)
    draw_lit_target(canvas, sprites["goal"], target, 70)
    draw_title(canvas, "ORBIVANE", (512, 160), 140)
    tag_font = canvas.font(HEADING_FONT, 30)
    canvas.text((512, 250), "bend the stream with gravity", tag_font, (0.75, 0.82, 0.96), anchor="mm")
    click_font = canvas.font(HEADING_FONT, 38)
    canvas.text((512, 700), "Click anywhere to start", click_font, (1.0, 1.0, 1.0), anchor="mm", glow=((0.6, 0.6, 0.1), 8))
    return canvas.finish()


def draw_title(canvas, text, centre, size, accent=(0.25, 0.55, 1.0)):
    """Big lettering: a soft coloured halo, a dark edge, then a fill that
    runs from white at the top to pale blue at the bottom."""
    s = canvas.scale
    font = canvas.font(TITLE_FONT, size)
    mask = canvas.text_mask(centre, text, font, anchor="mm")
    canvas.add(soft(mask, size * 0.18 * s), accent, 0.9)
    edge = grow(mask, size * 0.02 * s)
    canvas.paint(edge, (0.02, 0.04, 0.12), 0.9)
    top, bottom = mask.getbbox()[1], mask.getbbox()[3]
    rows = (np.arange(canvas.rgb.shape[0])[:, None, None] - top) / max(1, bottom - top)
    shade = np.clip(rows, 0, 1)
    fill = (1 - shade) * np.array([1.0, 1.0, 1.0]) + shade * np.array([0.62, 0.78, 1.0])
    a = np.asarray(mask, float)[..., None] / 255.0
    canvas.rgb = canvas.rgb * (1 - a) + fill * a


# ---------------------------------------------------------------- choice

GAME_ACCENT = (0.25, 0.9, 0.4)
TOY_ACCENT = (1.0, 0.85, 0.2)
CHOICE_BUTTONS = [   # click region, drawn box, label, accent
    (GAME_BUTTON, GAME_BUTTON_DRAWN, "PLAY THE GAME", GAME_ACCENT),
    (TOY_BUTTON, TOY_BUTTON_DRAWN, "PLAY WITH THE TOY", TOY_ACCENT),
]


def make_choicescreen(sprites):
    rng = np.random.default_rng(202)
    canvas = Canvas(space_rgb(rng, 0.7, 0))
    draw_title(canvas, "CHOOSE A MODE", (512, 100), 76)
    game_centre = (GAME_BUTTON_DRAWN[0] + GAME_BUTTON_DRAWN[2] + 1) / 2
    toy_centre = (TOY_BUTTON_DRAWN[0] + TOY_BUTTON_DRAWN[2] + 1) / 2
    draw_game_picture(canvas, sprites, (game_centre, 300), rng)
    draw_toy_picture(canvas, sprites, (toy_centre, 300), rng)
    for _, drawn, label, accent in CHOICE_BUTTONS:
        draw_button(canvas, drawn, label, accent)
    note = canvas.font(BODY_FONT, 22)
    for i, line in enumerate(["Steer the stream onto targets", "to score. Masses wear down."]):
        canvas.text((game_centre, 545 + i * 32), line, note, (0.86, 0.9, 0.96), anchor="mm")
    for i, line in enumerate(["A sandbox: no targets,", "and nothing wears down."]):
        canvas.text((toy_centre, 545 + i * 32), line, note, (0.86, 0.9, 0.96), anchor="mm")
    hint = canvas.font(HEADING_FONT, 28)
    canvas.text((512, 700), "Click a button to choose", hint, (0.8, 0.84, 0.92), anchor="mm")
    return canvas.finish()


def draw_button(canvas, region, label, accent):
    """A button that covers exactly the inclusive pixel box; its border's
    glow shines inwards only, so nothing of it shows outside the box."""
    s = canvas.scale
    left, top, right, bottom = region
    box = [left * s, top * s, (right + 1) * s - 1, (bottom + 1) * s - 1]
    accent = np.array(accent)
    fill = canvas.mask()
    ImageDraw.Draw(fill).rectangle(box, fill=255)
    canvas.paint(fill, tuple(0.16 * accent + 0.03), 0.94)
    shine = canvas.mask()
    ImageDraw.Draw(shine).rectangle([box[0], box[1], box[2], box[1] + 26 * s], fill=255)
    canvas.add(shine, tuple(0.07 * accent), 1.0)
    border = canvas.mask()
    ImageDraw.Draw(border).rectangle(box, outline=255, width=3 * s)
    canvas.add(ImageChops.multiply(soft(border, 6 * s), fill), tuple(accent), 0.7)
    canvas.paint(border, tuple(accent))
    font = canvas.font(HEADING_FONT, 32)
    centre = ((left + right + 1) / 2, (top + bottom + 1) / 2 + 2)
    canvas.text(centre, label, font, (1.0, 1.0, 1.0), anchor="mm")


def draw_game_picture(canvas, sprites, centre, rng):
    """The stream bent by a mass into a lit target."""
    scale = 4.0   # window pixels per world unit in this little picture
    ox, oy = centre[0] + 8 * scale, centre[1] - 8.5 * scale   # world (-8, -8.5) lands on the centre
    mass = (0.0, -4.0, 30.0)
    path = [(ox + x * scale, oy - y * scale) for x, y in stream_path([mass], start=(-45.0, 10.0), length=92)]
    draw_mass(canvas, sprites["rock1"], (ox + mass[0] * scale, oy - mass[1] * scale), 60)
    draw_stream(canvas, path, rng, 2.6)
    draw_lit_target(canvas, sprites["goal"], path[int(len(path) * 0.8)], 58)


def draw_toy_picture(canvas, sprites, centre, rng):
    """Rocks flying in to a new mass, under the selector ring."""
    cx, cy = centre
    rocks = rock_list(sprites)
    for i in range(30):
        angle = rng.uniform(0, 2 * math.pi)
        distance = rng.uniform(55, 125)
        paste_sprite(canvas, rocks[i % 5], (cx + distance * math.cos(angle), cy + 0.75 * distance * math.sin(angle)), rng.uniform(11, 14))
    draw_mass(canvas, sprites["rock4"], (cx, cy), 64)
    paste_sprite(canvas, sprites["selector"], (cx, cy), 120, (0.35, 0.5, 1.0), 1.0)


# ---------------------------------------------------------------- instructions

# Each rule: a lead in bold and the rest; a rule with no lead continues the one above.
GAME_RULES = [
    ("Click", "open space: the rocks nearby gather into a mass."),
    ("Masses", "pull the stream and bend its path."),
    ("Drag", "a mass to move it; it swallows the rocks it passes."),
    ("Score", "by holding the stream on the target for 1.5 s."),
    ("Careful:", "the stream wears down the masses it runs through."),
    ("Game over", "when no mass is left and 20 rocks or fewer remain."),
    ("Right click", "after the game is over to play again."),
    ("Escape", "quits."),
]

TOY_RULES = [
    ("Sandbox:", "no targets, no score, and nothing wears down."),
    ("Click", "open space: the rocks nearby gather into a mass."),
    ("Masses", "pull the stream and bend its path."),
    ("Drag", "a mass to move it. Hold Shift while you drag"),
    ("", "and it swallows the rocks it passes."),
    ("Right click", "clears the masses and lays out fresh rocks."),
    ("Escape", "quits."),
]

RULE_SPACING = 54   # window pixels from one rule to the next
WRAP_SPACING = 38   # from a rule to its continued line
PANEL = (56, 150, 968, 640)   # left, top, right, bottom in window pixels


def make_instructions(title, rules, seed, accent):
    rng = np.random.default_rng(seed)
    canvas = Canvas(space_rgb(rng, 0.6, 0))
    s = canvas.scale
    left, top, right, bottom = PANEL
    panel, edge = canvas.mask(), canvas.mask()
    ImageDraw.Draw(panel).rounded_rectangle([left * s, top * s, right * s, bottom * s], radius=18 * s, fill=255)
    ImageDraw.Draw(edge).rounded_rectangle([left * s, top * s, right * s, bottom * s], radius=18 * s, outline=255, width=2 * s)
    canvas.paint(panel, (0.02, 0.03, 0.07), 0.75)
    canvas.paint(edge, accent, 0.75)
    draw_title(canvas, title, (512, 88), 76, accent)
    bold, body = canvas.font(BODY_BOLD_FONT, 25), canvas.font(BODY_FONT, 25)
    steps = [RULE_SPACING if lead else WRAP_SPACING for lead, _ in rules[1:]]
    y = (top + bottom) / 2 - sum(steps) / 2
    for (lead, rest), step in zip(rules, steps + [0]):
        x = 120
        if lead:
            dot = canvas.mask()
            ImageDraw.Draw(dot).ellipse([(x - 28) * s, (y - 6) * s, (x - 16) * s, (y + 6) * s], fill=255)
            canvas.paint(dot, accent)
            canvas.text((x, y), lead, bold, accent, anchor="lm")
            x += canvas.text_width(lead + " ", bold)
        canvas.text((x, y), rest, body, (0.93, 0.95, 1.0), anchor="lm")
        y += step
    click = canvas.font(HEADING_FONT, 38)
    canvas.text((512, 700), "Click to continue", click, (1.0, 1.0, 1.0), anchor="mm", glow=((0.6, 0.6, 0.1), 8))
    return canvas.finish()


# ---------------------------------------------------------------- main

def make_sprites():
    sprites = {
        "red": swatch((255, 0, 0)),
        "blue": swatch((0, 0, 255)),
        "green": swatch((0, 255, 0)),
        "gray": swatch((128, 128, 128)),
        "white": swatch((255, 255, 255)),
        "black": swatch((0, 0, 0)),
        "particle": make_particle(),
        "mass": make_mass(np.random.default_rng(3)),
        "field": make_field(np.random.default_rng(4)),
        "disk": make_disk(np.random.default_rng(5)),
        "splosion": make_splosion(np.random.default_rng(6)),
        "selector": make_selector(),
        "goal": make_goal(),
    }
    for index, style in enumerate(ROCK_STYLES, start=1):
        sprites[f"rock{index}"] = make_rock(style)
    return sprites


def make_screens(sprites):
    return {
        "background": make_background(),
        "titlescreen": make_titlescreen(sprites),
        "choicescreen": make_choicescreen(sprites),
        "gameinstructions": make_instructions("GAME MODE", GAME_RULES, 303, (0.2, 0.85, 0.35)),
        "toyinstructions": make_instructions("TOY MODE", TOY_RULES, 404, (1.0, 0.85, 0.15)),
    }


def draw_all():
    sprites = make_sprites()
    images = dict(sprites)
    images.update(make_screens(sprites))
    images.update(window_icons(sprites))
    return images


def buttons_outside_their_regions():
    """Labels of the choice buttons that change any pixel outside their
    click region, drawn alone over black and over white so that light added
    and dark painted both show."""
    s = SCREEN_SUPERSAMPLE
    spilling = []
    for region, drawn, label, accent in CHOICE_BUTTONS:
        left, top, right, bottom = region
        outside = np.ones((WINDOW_HEIGHT * s, WINDOW_WIDTH * s), bool)
        outside[top * s:(bottom + 1) * s, left * s:(right + 1) * s] = False
        for background in (0.0, 1.0):
            canvas = Canvas(np.full((WINDOW_HEIGHT * s, WINDOW_WIDTH * s, 3), background))
            draw_button(canvas, drawn, label, accent)
            if ((canvas.rgb != background).any(axis=2) & outside).any():
                spilling.append(label)
                break
    return spilling


def check(folder):
    """0 when every committed image has exactly the pixels drawn now and
    every choice button stays inside its click region."""
    stale = []
    for name, image in draw_all().items():
        path = folder / f"{name}.png"
        if not path.exists():
            stale.append(name)
            continue
        with Image.open(path) as committed:
            same = committed.mode == image.mode and committed.size == image.size and \
                committed.tobytes() == image.tobytes()
        if not same:
            stale.append(name)
    for name in stale:
        print(f"{folder / name}.png differs from what tools/make_images.py draws")
    spilling = buttons_outside_their_regions()
    for label in spilling:
        print(f"the {label} button draws outside its click region")
    return 1 if stale or spilling else 0


# ---------------------------------------------------------------- desktop icon

ICON_SIZES = (48, 64, 128, 256)   # pixels: the hicolor sizes desktop menus ask for
ICON_DRAWN = 256                  # drawn once at this size, reduced for the others
ICON_MASS = (0.0, -4.0, 30.0)     # world x, y, size: the mass the stream bends round
ICON_STREAM_START = (-45.0, 10.0)   # world point where the stream enters
ICON_STREAM_LENGTH = 92.0         # world units of stream shown
ICON_ORIGIN = (142.0, 108.0)      # icon pixel over world (0, 0)
ICON_SCALE = 2.9                  # icon pixels per world unit
ICON_TARGET_AT = 0.82             # how far along the stream the lit target sits
ICON_MASS_DRAWN = 66              # icon pixels across the mass's rock
ICON_TARGET_DRAWN = 64            # icon pixels across the target


def icon_point(x, y):
    return ICON_ORIGIN[0] + x * ICON_SCALE, ICON_ORIGIN[1] - y * ICON_SCALE


def icon_stream():
    path = stream_path([ICON_MASS], start=ICON_STREAM_START, length=ICON_STREAM_LENGTH)
    return [icon_point(x, y) for x, y in path]


def make_icon(sprites):
    """The game in a round badge of deep space: a rust-red mass bends the
    green stream into a lit target, as on the title screen."""
    rng = np.random.default_rng(505)
    s = SCREEN_SUPERSAMPLE
    side = ICON_DRAWN * s
    canvas = Canvas(icon_space(rng, side))
    path = icon_stream()
    draw_mass(canvas, sprites["rock4"], icon_point(*ICON_MASS[:2]), ICON_MASS_DRAWN)
    draw_stream(canvas, path, rng, 7.0)
    draw_lit_target(canvas, sprites["goal"], path[int(len(path) * ICON_TARGET_AT)], ICON_TARGET_DRAWN)
    disc = Image.new("L", (side, side), 0)
    ImageDraw.Draw(disc).ellipse([2 * s, 2 * s, side - 2 * s - 1, side - 2 * s - 1], fill=255)
    icon = canvas.finish().convert("RGBA")
    icon.putalpha(disc.reduce(s))
    return icon


def icon_space(rng, side):
    """A square of deep space: a dark gradient, nebula and a few stars."""
    rows = np.arange(side)[:, None] + 0.5
    cols = np.arange(side)[None, :] + 0.5
    gradient = np.clip(np.hypot(cols - 0.8 * side, rows - 0.2 * side) / side, 0, 1)[..., None]
    rgb = np.array([0.02, 0.025, 0.07]) * gradient + np.array([0.07, 0.05, 0.14]) * (1 - gradient)
    rgb = rgb + nebula(side, side, rng, 1.2)
    for _ in range(60):
        star(rgb, rng.uniform(0, side), rng.uniform(0, side), rng.uniform(0.8, 2.5), rng.uniform(0.3, 0.9), np.ones(3), False)
    return np.clip(rgb, 0, 1)


def icon_svg():
    """The badge in vector form, for menus that scale icons: the same stream,
    mass and target over a plain gradient of deep space."""
    path = icon_stream()
    stream = " ".join(f"{x:.1f},{y:.1f}" for x, y in path[::40] + path[-1:])
    mx, my = icon_point(*ICON_MASS[:2])
    tx, ty = path[int(len(path) * ICON_TARGET_AT)]
    r = ICON_TARGET_DRAWN / 2
    ticks = "".join(
        f'<line x1="{tx + dx * 0.62 * r:.1f}" y1="{ty + dy * 0.62 * r:.1f}" '
        f'x2="{tx + dx * 0.96 * r:.1f}" y2="{ty + dy * 0.96 * r:.1f}"/>'
        for dx, dy in ((1, 0), (0, 1), (-1, 0), (0, -1)))
    half = ICON_DRAWN / 2
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="{ICON_DRAWN}" height="{ICON_DRAWN}" viewBox="0 0 {ICON_DRAWN} {ICON_DRAWN}">
  <defs>
    <radialGradient id="space" cx="0.8" cy="0.2" r="1">
      <stop offset="0" stop-color="#2a1f4a"/>
      <stop offset="0.6" stop-color="#0d1440"/>
      <stop offset="1" stop-color="#050612"/>
    </radialGradient>
    <radialGradient id="rock" cx="0.35" cy="0.3" r="0.75">
      <stop offset="0" stop-color="#d88a6a"/>
      <stop offset="0.55" stop-color="#8a4634"/>
      <stop offset="1" stop-color="#2a1410"/>
    </radialGradient>
    <radialGradient id="well">
      <stop offset="0" stop-color="#5a3a9a" stop-opacity="0.8"/>
      <stop offset="1" stop-color="#5a3a9a" stop-opacity="0"/>
    </radialGradient>
    <clipPath id="badge"><circle cx="{half}" cy="{half}" r="{half - 2}"/></clipPath>
  </defs>
  <g clip-path="url(#badge)">
    <rect width="{ICON_DRAWN}" height="{ICON_DRAWN}" fill="url(#space)"/>
    <circle cx="{mx:.1f}" cy="{my:.1f}" r="{ICON_MASS_DRAWN:.1f}" fill="url(#well)"/>
    <circle cx="{mx:.1f}" cy="{my:.1f}" r="{ICON_MASS_DRAWN * 0.4:.1f}" fill="url(#rock)"/>
    <g fill="none" stroke-linecap="round" stroke-linejoin="round">
      <polyline points="{stream}" stroke="#1a9a2a" stroke-opacity="0.45" stroke-width="20"/>
      <polyline points="{stream}" stroke="#66f266" stroke-width="6"/>
    </g>
    <circle cx="{tx:.1f}" cy="{ty:.1f}" r="{0.6 * r:.1f}" fill="#ffffff" fill-opacity="0.25"/>
    <g fill="none" stroke="#ffffff" stroke-width="4">
      <circle cx="{tx:.1f}" cy="{ty:.1f}" r="{0.84 * r:.1f}"/>
      <circle cx="{tx:.1f}" cy="{ty:.1f}" r="{0.5 * r:.1f}"/>
      {ticks}
    </g>
    <circle cx="{tx:.1f}" cy="{ty:.1f}" r="{0.12 * r:.1f}" fill="#ffffff"/>
  </g>
</svg>
"""

def make_icons(sprites):
    icon = make_icon(sprites)
    return {size: icon if size == ICON_DRAWN else icon.resize((size, size), Image.LANCZOS) for size in ICON_SIZES}



GAME_ICON_SIZES = (64, 128)  # pixels: the icons the game sets on its window


def window_icons(sprites):
    """The desktop icon at the sizes the game reads from its own data folder
    for its window, where a taskbar that knows no menu entry finds it."""
    icons = make_icons(sprites)
    return {f"icon-{size}": icons[size] for size in GAME_ICON_SIZES}


def icon_files(sprites):
    """Every desktop icon by its path under the hicolor theme folder."""
    files = {Path(f"{size}x{size}/apps/orbivane.png"): icon for size, icon in make_icons(sprites).items()}
    files[Path("scalable/apps/orbivane.svg")] = icon_svg()
    return files


def write_icons(sprites, folder):
    for path, icon in icon_files(sprites).items():
        (folder / path).parent.mkdir(parents=True, exist_ok=True)
        if isinstance(icon, str):
            (folder / path).write_text(icon)
        else:
            icon.save(folder / path, optimize=False, compress_level=9)


def check_icons(sprites, folder):
    """0 when every committed icon is exactly what is drawn now."""
    stale = []
    for path, icon in icon_files(sprites).items():
        committed = folder / path
        if isinstance(icon, str):
            same = committed.exists() and committed.read_text() == icon
        else:
            same = committed.exists() and Image.open(committed).tobytes() == icon.tobytes()
        if not same:
            stale.append(committed)
    for path in stale:
        print(f"{path} differs from what tools/make_images.py draws")
    return 1 if stale else 0


def main():
    root = Path(__file__).resolve().parent.parent
    images_folder = root / "images"
    icons_folder = root / "dist" / "icons" / "hicolor"
    if sys.argv[1:] == ["--check"]:
        stale_images = check(images_folder)
        sys.exit(stale_images | check_icons(make_sprites(), icons_folder))
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else images_folder
    out.mkdir(parents=True, exist_ok=True)
    images = draw_all()
    for name, image in images.items():
        image.save(out / f"{name}.png", optimize=False, compress_level=6)
    write_icons(images, out / "icons" if len(sys.argv) > 1 else icons_folder)

if __name__ == "__main__":
    main()
