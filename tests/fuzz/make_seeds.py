#!/usr/bin/python3
"""Makes the fuzz targets' seeds under tests/fuzz/seeds/: a tiny PNG image of
every colour type at every bit depth libpng reads (with and without tRNS,
one interlaced), a font of a few of the game font's glyphs with its
hinting programs, and short sounds: WAV files of the layouts the game plays
and one it refuses, and the first frames of the game's own implosion.mp3. Small seeds keep each run cheap, so the fuzzer spends its
time on new shapes rather than on decoding full-screen pictures again.

It also gives every damaged copy of the game font kept under
tests/fuzz/regressions/font/ a name of its own, leaving every other table's
bytes as the fuzzer left them: the font's licence (SIL OFL 1.1,
fonts/LICENSE-Comfortaa.txt) reserves the name Comfortaa for the original,
so no changed copy may present itself under it.

The font part needs python3-fonttools. Reproduces the committed files byte
for byte.
"""

import struct
import zlib
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont

ROOT = Path(__file__).resolve().parents[2]
PNG_DIR = ROOT / "tests/fuzz/seeds/png"
FONT_DIR = ROOT / "tests/fuzz/seeds/font"
SOUND_DIR = ROOT / "tests/fuzz/seeds/sound"
SOUND_RATE = 44100  # frames per second, the game's outputs'
MP3_SEED_BYTES = 2048  # the info frame and a few frames of sound
REGRESSION_FONT_DIR = ROOT / "tests/fuzz/regressions/font"
RESERVED_FONT_NAME = "Comfortaa"

GREY, RGB, PALETTE, GREY_ALPHA, RGBA = 0, 2, 3, 4, 6
CHANNELS = {GREY: 1, RGB: 3, PALETTE: 1, GREY_ALPHA: 2, RGBA: 4}
DEPTHS = {GREY: (1, 2, 4, 8, 16), RGB: (8, 16), PALETTE: (1, 2, 4, 8),
          GREY_ALPHA: (8, 16), RGBA: (8, 16)}

# Sides in pixels: none a power of two, so every seed is resampled; one wider
# and one taller than the harness's small texture side of 16, so that
# shrinking runs too.
SIZES = ((5, 3), (19, 7), (3, 20))

# Adam7: first column, first row, column step, row step of each pass.
ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
         (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))

# The game font's glyphs kept in the font seed: a letter, a descender, a
# digit, a sign and the empty space, with the missing-glyph box.
FONT_TEXT = "Ag0% "


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def sample(x, y, channel, depth):
    """A pattern that varies along both sides and across channels."""
    return (x * 37 + y * 11 + channel * 53) % (1 << depth)


def pack_row(values, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in values)
    if depth == 8:
        return bytes(values)
    per_byte = 8 // depth
    out = bytearray()
    for i in range(0, len(values), per_byte):
        byte = 0
        for j, value in enumerate(values[i:i + per_byte]):
            byte |= value << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, above, step):
    """The row under PNG filter kind (0 to 4); step is bytes per pixel."""
    out = bytearray([kind])
    for i, value in enumerate(row):
        left = row[i - step] if i >= step else 0
        up = above[i]
        upper_left = above[i - step] if i >= step else 0
        predictor = (0, left, up, (left + up) // 2, paeth(left, up, upper_left))[kind]
        out.append((value - predictor) % 256)
    return bytes(out)


def image_data(width, height, colour, depth, columns, rows):
    """The filtered scanlines of the pixels at the given columns and rows,
    each row under the next of the five filters."""
    channels = CHANNELS[colour]
    step = max(1, channels * depth // 8)
    data = b""
    above = bytes(len(pack_row([0] * channels * len(columns), depth)))
    for n, y in enumerate(rows):
        values = [sample(x, y, c, depth) for x in columns for c in range(channels)]
        row = pack_row(values, depth)
        data += filter_row(n % 5, row, above, step)
        above = row
    return data


def png(width, height, colour, depth, transparent=False, interlaced=False):
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, int(interlaced))
    chunks = chunk(b"IHDR", header)
    if colour == PALETTE:
        entries = 1 << depth
        chunks += chunk(b"PLTE", bytes((i * 71 + c * 97) % 256
                                        for i in range(entries) for c in range(3)))
        if transparent:
            chunks += chunk(b"tRNS", bytes((i * 255) // max(1, entries - 1) for i in range(entries)))
    elif transparent:
        key = [sample(1, 1, c, depth) for c in range(CHANNELS[colour])]
        chunks += chunk(b"tRNS", b"".join(struct.pack(">H", v) for v in key))
    if interlaced:
        data = b""
        for x0, y0, dx, dy in ADAM7:
            columns, rows = range(x0, width, dx), range(y0, height, dy)
            if len(columns) and len(rows):
                data += image_data(width, height, colour, depth, columns, rows)
    else:
        data = image_data(width, height, colour, depth, range(width), range(height))
    chunks += chunk(b"IDAT", zlib.compress(data, 9))
    return b"\x89PNG\r\n\x1a\n" + chunks + chunk(b"IEND", b"")


def write_pngs():
    PNG_DIR.mkdir(parents=True, exist_ok=True)
    names = {GREY: "grey", RGB: "rgb", PALETTE: "palette", GREY_ALPHA: "greyalpha", RGBA: "rgba"}
    n = 0
    for colour, depths in DEPTHS.items():
        for depth in depths:
            width, height = SIZES[n % len(SIZES)]
            n += 1
            name = f"{names[colour]}{depth}"
            (PNG_DIR / f"{name}.png").write_bytes(png(width, height, colour, depth))
            if colour in (GREY, RGB, PALETTE) and depth in (2, 8, 16):
                (PNG_DIR / f"{name}_trns.png").write_bytes(
                    png(height, width, colour, depth, transparent=True))
    (PNG_DIR / "rgba8_interlaced.png").write_bytes(png(19, 7, RGBA, 8, interlaced=True))
    (PNG_DIR / "palette2_interlaced.png").write_bytes(png(5, 3, PALETTE, 2, interlaced=True))


def rename(font, family):
    """Names the font FAMILY Bold in every name-table entry that presents it
    to users (family, unique id, full and PostScript name); the copyright,
    licence and designer entries stay as they are."""
    postscript = family.replace(" ", "") + "-Bold"
    names = {1: family, 3: postscript, 4: family + " Bold", 6: postscript}
    for record in font["name"].names:
        if record.nameID in names:
            record.string = names[record.nameID]


def write_font():
    """The game font cut to FONT_TEXT, with its hinting programs and without
    its layout tables, under a name of its own."""
    options = subset.Options()
    options.layout_features = []
    options.drop_tables += ["GDEF", "GPOS", "GSUB", "DSIG"]
    options.name_IDs = [1, 2, 4, 6]
    options.notdef_outline = True
    font = TTFont(ROOT / "fonts/BEWARE__.TTF", recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=FONT_TEXT)
    subsetter.subset(font)
    rename(font, "Orbivane Fuzz Seed")
    font["head"].created = font["head"].modified = 0
    FONT_DIR.mkdir(parents=True, exist_ok=True)
    font.save(FONT_DIR / "hinted_subset.ttf", reorderTables=True)


def rename_regression_fonts():
    """Renames the damaged copies that still call themselves by the reserved
    name; only their name tables are rebuilt."""
    for path in sorted(REGRESSION_FONT_DIR.glob("*.ttf")):
        font = TTFont(path, lazy=True, recalcBBoxes=False, recalcTimestamp=False)
        if RESERVED_FONT_NAME not in font["name"].getDebugName(1):
            continue
        rename(font, "Orbivane Fuzz " + path.stem.replace("-", " ").title())
        font.save(path.with_suffix(".renamed"), reorderTables=False)
        path.with_suffix(".renamed").replace(path)


def wav(channels, rate, bits, frames):
    """A PCM WAV file of a ramp, little-endian as the format is."""
    width = bits // 8
    samples = []
    for frame in range(frames):
        for channel in range(channels):
            value = (frame * 97 + channel * 31) % 200 - 100
            samples.append(value + 128 if bits == 8 else value * 100)
    data = b"".join(struct.pack("<B" if bits == 8 else "<h", sample) for sample in samples)
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * width, channels * width, bits)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE" +
            b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)


def write_sounds():
    SOUND_DIR.mkdir(parents=True, exist_ok=True)
    (SOUND_DIR / "stereo16.wav").write_bytes(wav(2, SOUND_RATE, 16, 64))
    (SOUND_DIR / "mono16.wav").write_bytes(wav(1, SOUND_RATE, 16, 64))
    (SOUND_DIR / "mono8.wav").write_bytes(wav(1, SOUND_RATE, 8, 64))
    (SOUND_DIR / "stereo16_22050.wav").write_bytes(wav(2, SOUND_RATE // 2, 16, 64))
    mp3 = (ROOT / "audio/implosion.mp3").read_bytes()
    (SOUND_DIR / "implosion_start.mp3").write_bytes(mp3[:MP3_SEED_BYTES])


if __name__ == "__main__":
    write_pngs()
    write_sounds()
    write_font()
    rename_regression_fonts()
