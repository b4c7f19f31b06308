#!/usr/bin/python3
"""Loudness of a recording of the game's sound, for the end-to-end runs.

  recording.py loudness RAW FROM TO    RMS in dBFS of the seconds FROM..TO of
                                       RAW (signed 16-bit stereo at 44.1 kHz),
                                       as the median and the loudest of its
                                       100 ms windows: "median loudest"
"""

import sys

import numpy

SAMPLE_RATE = 44100  # frames a second
CHANNELS = 2
WINDOW_SECONDS = 0.1
SILENCE_DBFS = -120.0  # what an all-zero window counts as


def window_levels(path, start_seconds, end_seconds):
    samples = numpy.fromfile(path, dtype="<i2").astype(numpy.float64) / 32768.0
    frames = samples[: len(samples) // CHANNELS * CHANNELS].reshape(-1, CHANNELS)
    frames = frames[int(start_seconds * SAMPLE_RATE): int(end_seconds * SAMPLE_RATE)]
    window = int(WINDOW_SECONDS * SAMPLE_RATE)
    count = len(frames) // window
    if count == 0:
        sys.exit(f"{path} holds nothing between {start_seconds} s and {end_seconds} s")
    windows = frames[: count * window].reshape(count, window * CHANNELS)
    rms = numpy.sqrt((windows ** 2).mean(axis=1))
    return numpy.where(rms > 0, 20 * numpy.log10(numpy.maximum(rms, 1e-12)), SILENCE_DBFS)


def main(arguments):
    if len(arguments) != 4 or arguments[0] != "loudness":
        sys.exit(__doc__)
    levels = window_levels(arguments[1], float(arguments[2]), float(arguments[3]))
    print(f"{numpy.median(levels):.1f} {levels.max():.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
