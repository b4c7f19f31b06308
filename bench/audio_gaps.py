#!/usr/bin/python3
"""Dropouts in a recording of a sink's monitor, for scripts/bench-audio.

  audio_gaps.py heard RAW     seconds of sound in RAW so far, from its first
                              non-silent frame on
  audio_gaps.py gaps RAW      the gaps of exact silence between RAW's first
                              and last non-silent frames:
                              "seconds=S gaps=N silent_s=T silent_pct=P longest_ms=L"
  audio_gaps.py longest-zero-run RAW
                              the longest run of zero frames anywhere in RAW

RAW is signed 16-bit stereo at 44.1 kHz. When a stream underruns, the sink
fills the hole with frames of exact zero; the music decoded whole holds no
such run between its first and last sound, and the effects only add to it.
"""

import sys

import numpy

SAMPLE_RATE = 44100  # frames a second
CHANNELS = 2
GAP_FRAMES = 32  # shortest run of zero frames counted as a gap: 0.7 ms


def frames_of(path):
    samples = numpy.fromfile(path, dtype="<i2")
    return samples[: len(samples) // CHANNELS * CHANNELS].reshape(-1, CHANNELS)


def zero_runs(silent):
    """(start, length) of every run of True in a boolean array."""
    edges = numpy.diff(numpy.concatenate(([0], silent.astype(numpy.int8), [0])))
    starts = numpy.flatnonzero(edges == 1)
    ends = numpy.flatnonzero(edges == -1)
    return starts, ends - starts


def sounding_span(frames):
    sounding = numpy.flatnonzero(numpy.any(frames != 0, axis=1))
    if len(sounding) == 0:
        return None
    return sounding[0], sounding[-1] + 1


def heard(path):
    frames = frames_of(path)
    span = sounding_span(frames)
    return 0.0 if span is None else (len(frames) - span[0]) / SAMPLE_RATE


def gaps(path):
    frames = frames_of(path)
    span = sounding_span(frames)
    if span is None:
        sys.exit(f"{path} is silent throughout")
    inside = frames[span[0]: span[1]]
    _, lengths = zero_runs(numpy.all(inside == 0, axis=1))
    lengths = lengths[lengths >= GAP_FRAMES]
    seconds = len(inside) / SAMPLE_RATE
    silent = lengths.sum() / SAMPLE_RATE
    longest = lengths.max() if len(lengths) else 0
    return (f"seconds={seconds:.1f} gaps={len(lengths)} silent_s={silent:.3f} "
            f"silent_pct={100 * silent / seconds:.3f} longest_ms={1000 * longest / SAMPLE_RATE:.1f}")


def longest_zero_run(path):
    _, lengths = zero_runs(numpy.all(frames_of(path) == 0, axis=1))
    return int(lengths.max()) if len(lengths) else 0


def main(arguments):
    commands = {"heard": lambda path: f"{heard(path):.2f}", "gaps": gaps,
                "longest-zero-run": longest_zero_run}
    if len(arguments) != 2 or arguments[0] not in commands:
        sys.exit(__doc__)
    print(commands[arguments[0]](arguments[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
