#!/usr/bin/python3
"""Synthesises Orbivane's five sounds and writes them to audio/.

Usage: tools/make_sounds.py [OUTPUT_DIR]   (default: audio/; about a minute)

Everything is computed from fixed seeds, so two runs write byte-identical
files (with the same lame).
numpy synthesises, lame encodes the two MP3 files, and libmpg123 (the decoder
libsndfile reads MP3 with) decodes them again to check lengths, levels and the
seam of the music loop. Prints one line per file: length, peak and RMS.
"""

import ctypes
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

import numpy as np

RATE = 44100                       # frames per second, the game's output rate
AUDIO_DIR = Path(__file__).resolve().parent.parent / "audio"

EFFECT_PEAK_DB = -3.0              # effects: loud enough to stand out
BLEEP_PEAK_DB = -11.0              # a square wave is dense: this matches the others' loudness
MUSIC_PEAK_DB = -12.0              # music: well under the effects
PEAK_LIMIT_DB = -1.0               # no file may come closer to full scale
MUSIC_SECONDS = 120.0              # length of the music loop
MUSIC_BITRATE_KBPS = 112
EFFECT_BITRATE_KBPS = 128


# ---------------------------------------------------------------- helpers

def frames(seconds):
    return int(round(seconds * RATE))


def time_axis(seconds):
    return np.arange(frames(seconds)) / RATE


def midi_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def to_db(value):
    return 20.0 * np.log10(max(value, 1e-12))


def normalise(signal, peak_db):
    return signal * (10.0 ** (peak_db / 20.0) / np.max(np.abs(signal)))


def rise(count):
    """A raised-cosine ramp from 0 to 1 over count frames."""
    return 0.5 - 0.5 * np.cos(np.linspace(0.0, np.pi, count))


def fade_ends(signal, fade_in, fade_out):
    """Fades in and out over the given seconds, so a sound starts and ends at zero."""
    out = signal.copy()
    count_in, count_out = frames(fade_in), frames(fade_out)
    if count_in:
        out[:count_in] = (out[:count_in].T * rise(count_in)).T
    if count_out:
        out[-count_out:] = (out[-count_out:].T * rise(count_out)[::-1]).T
    return out


def one_pole_lowpass(signal, cutoff_hz):
    """A gentle 6 dB/octave low-pass, run along the first axis."""
    coefficient = np.exp(-2.0 * np.pi * cutoff_hz / RATE)
    out = np.empty_like(signal)
    state = np.zeros(signal.shape[1:])
    for index in range(signal.shape[0]):
        state = (1.0 - coefficient) * signal[index] + coefficient * state
        out[index] = state
    return out


def swept_bandpass(signal, centre_hz, q):
    """State-variable band-pass whose centre follows centre_hz sample by sample."""
    out = np.empty_like(signal)
    low = band = 0.0
    tune = 2.0 * np.sin(np.pi * np.minimum(centre_hz, RATE / 6.0) / RATE)
    damping = 1.0 / q
    for index, value in enumerate(signal):
        low += tune[index] * band
        high = value - low - damping * band
        band += tune[index] * high
        out[index] = band
    return out


def pan(mono, position):
    """Equal-power pan; position -1 (left) to 1 (right)."""
    angle = (position + 1.0) * np.pi / 4.0
    return np.stack([mono * np.cos(angle), mono * np.sin(angle)], axis=1)


def to_pcm16(signal):
    return np.round(np.clip(signal, -1.0, 1.0) * 32767.0).astype(np.int16)


def write_wav(path, signal):
    pcm = to_pcm16(signal)
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1 if pcm.ndim == 1 else pcm.shape[1])
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(pcm.tobytes())


def write_mp3(path, signal, bitrate_kbps):
    """Encodes with lame. lame's info frame records its encoder delay and
    padding, and mpg123 (libsndfile's MP3 decoder) trims both, so the file
    decodes to exactly the frames it was given."""
    with tempfile.TemporaryDirectory() as scratch:
        source = Path(scratch) / "source.wav"
        write_wav(source, signal)
        mode = "m" if signal.ndim == 1 else "j"
        subprocess.run(["lame", "--silent", "--nohist", "-q", "2", "--cbr",
                        "-b", str(bitrate_kbps), "-m", mode, "--resample", "44.1",
                        str(source), str(path)], check=True)


LOOP_CONTEXT_FRAMES = 2304         # two MP3 frames of the loop's other end on each side
LAME_TAG_DELAY_OFFSET = 21         # bytes from "LAME" to the 12-bit delay and padding fields
LAME_TAG_CRC_OFFSET = 190          # bytes from the frame start to the tag's own CRC-16
GAPLESS_FIELD_LIMIT = 4095         # the largest 12-bit delay or padding


def crc16(data):
    """CRC-16 (polynomial 0x8005, bit-reversed, start 0), as the LAME tag uses."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def write_looping_mp3(path, loop, bitrate_kbps):
    """Encodes the loop with the end of the loop before it and the start after
    it, so the encoder sees the seam as music, not as silence, and its coding
    noise at the ends is no worse than in the middle. The extra frames are
    then added to the delay and padding the LAME tag asks the decoder to drop,
    so the file still decodes to exactly one period."""
    context = LOOP_CONTEXT_FRAMES
    write_mp3(path, np.concatenate([loop[-context:], loop, loop[:context]]), bitrate_kbps)
    data = bytearray(path.read_bytes())
    if not data.startswith(b"\xff") or data.find(b"LAME") < 0:
        sys.exit(f"{path}: lame wrote no LAME tag in its first frame")
    fields = data.find(b"LAME") + LAME_TAG_DELAY_OFFSET
    delay = (data[fields] << 4 | data[fields + 1] >> 4) + context
    padding = ((data[fields + 1] & 0x0F) << 8 | data[fields + 2]) + context
    if max(delay, padding) > GAPLESS_FIELD_LIMIT:
        sys.exit(f"{path}: delay {delay} or padding {padding} does not fit the LAME tag")
    data[fields:fields + 3] = bytes([delay >> 4, (delay & 0x0F) << 4 | padding >> 8, padding & 0xFF])
    data[LAME_TAG_CRC_OFFSET:LAME_TAG_CRC_OFFSET + 2] = crc16(data[:LAME_TAG_CRC_OFFSET]).to_bytes(2, "big")
    path.write_bytes(bytes(data))


# -------------------------------------------------- decoding with libmpg123

MPG123_OK = 0
MPG123_DONE = -12
MPG123_NEW_FORMAT = -11
MPG123_MONO = 1
MPG123_STEREO = 2
MPG123_ENC_SIGNED_16 = 0xD0


def decode_mp3(path):
    """Decodes as the game does: libmpg123 with its default (gapless) flags."""
    lib = ctypes.CDLL("libmpg123.so.0")
    lib.mpg123_new.restype = ctypes.c_void_p
    lib.mpg123_open.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    lib.mpg123_format_none.argtypes = [ctypes.c_void_p]
    lib.mpg123_format.argtypes = [ctypes.c_void_p, ctypes.c_long, ctypes.c_int, ctypes.c_int]
    lib.mpg123_getformat.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 3
    lib.mpg123_read.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t,
                                ctypes.POINTER(ctypes.c_size_t)]
    lib.mpg123_close.argtypes = [ctypes.c_void_p]
    lib.mpg123_delete.argtypes = [ctypes.c_void_p]
    lib.mpg123_init()
    handle = lib.mpg123_new(None, None)
    lib.mpg123_format_none(handle)
    lib.mpg123_format(handle, RATE, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16)
    if lib.mpg123_open(handle, str(path).encode()) != MPG123_OK:
        sys.exit(f"cannot decode {path}")
    rate, channels, encoding = ctypes.c_long(), ctypes.c_int(), ctypes.c_int()
    lib.mpg123_getformat(handle, ctypes.byref(rate), ctypes.byref(channels),
                         ctypes.byref(encoding))
    chunks = []
    buffer = ctypes.create_string_buffer(1 << 16)
    done = ctypes.c_size_t()
    while True:
        result = lib.mpg123_read(handle, buffer, len(buffer), ctypes.byref(done))
        chunks.append(buffer.raw[:done.value])
        if result == MPG123_DONE:
            break
        if result not in (MPG123_OK, MPG123_NEW_FORMAT):
            sys.exit(f"decoding {path} failed ({result})")
    lib.mpg123_close(handle)
    lib.mpg123_delete(handle)
    pcm = np.frombuffer(b"".join(chunks), dtype=np.int16)
    return pcm.reshape(-1, channels.value) / 32768.0


def read_wav(path):
    with wave.open(str(path), "rb") as source:
        pcm = np.frombuffer(source.readframes(source.getnframes()), dtype=np.int16)
        return pcm.reshape(-1, source.getnchannels()) / 32768.0


def report(path, decoded):
    peak = to_db(np.max(np.abs(decoded)))
    rms = to_db(np.sqrt(np.mean(decoded ** 2)))
    print(f"{path.name}: {len(decoded) / RATE:.3f} s, "
          f"peak {peak:.1f} dBFS, RMS {rms:.1f} dBFS")
    if peak >= PEAK_LIMIT_DB:
        sys.exit(f"{path}: peak {peak:.2f} dBFS is above {PEAK_LIMIT_DB} dBFS")


# ---------------------------------------------------------------- effects

def make_plink():
    """A bright pluck on A6: harmonics that die away faster the higher they are."""
    t = time_axis(0.24)
    f0 = midi_hz(93)
    tone = np.zeros_like(t)
    for harmonic in range(1, 9):
        stretch = harmonic * (1.0 + 0.0008 * harmonic * harmonic)  # a stiff string's sharp overtones
        decay = 0.11 / harmonic ** 0.7
        tone += np.sin(2 * np.pi * f0 * stretch * t) * np.exp(-t / decay) / harmonic
    pick = np.random.RandomState(4).uniform(-1, 1, t.size) * np.exp(-t / 0.002)
    return fade_ends(tone + 0.3 * pick, 0.001, 0.03)


def make_bleep():
    """A short square-wave blip that glides up an octave."""
    t = time_axis(0.12)
    frequency = 700.0 * 2.0 ** np.minimum(t / 0.05, 1.0)
    phase = 2 * np.pi * np.cumsum(frequency) / RATE
    tone = sum(np.sin(k * phase) / k for k in (1, 3, 5, 7, 9))
    envelope = np.exp(-np.maximum(t - 0.06, 0.0) / 0.02)
    return fade_ends(tone * envelope, 0.003, 0.01)


def bell_strike(t, f0):
    """One strike of a small, clear bell: slightly inharmonic partials with a
    soft hum beneath, the upper ones fading first."""
    partials = ((0.5, 0.15, 1.0), (1.0, 1.0, 0.8), (2.0, 0.45, 0.45),
                (2.92, 0.28, 0.3), (4.16, 0.14, 0.18), (5.43, 0.07, 0.12))
    tone = np.zeros_like(t)
    for ratio, amplitude, decay in partials:
        tone += amplitude * np.sin(2 * np.pi * f0 * ratio * t) * np.exp(-t / decay)
    return tone


def make_echobell():
    """A bell on C6 whose echo bounces between the speakers and fades."""
    seconds = 1.5
    t = time_axis(seconds)
    strike = fade_ends(bell_strike(t, midi_hz(84)), 0.002, 0.0)
    stereo = pan(strike, 0.0)
    echo = strike
    delay = frames(0.21)
    gain = 1.0
    for bounce in range(1, 7):
        gain *= 0.45
        echo = one_pole_lowpass(echo[:, None], 5000.0)[:, 0]  # each bounce a little duller
        shifted = np.zeros_like(strike)
        shifted[bounce * delay:] = echo[:strike.size - bounce * delay]
        stereo += pan(gain * shifted, -0.7 if bounce % 2 else 0.7)
    return fade_ends(stereo, 0.0, 0.25)


def make_implosion():
    """Air rushing inward, narrowing from the full stereo width to the centre
    and sinking in pitch for about a second, then a deep thump as it lands."""
    seconds, landing = 1.45, 0.95
    t = time_axis(seconds)
    noise = np.random.RandomState(1).uniform(-1, 1, (t.size, 3))
    progress = np.clip(t / landing, 0.0, 1.0)
    centre = 4500.0 * (300.0 / 4500.0) ** progress
    swell = progress ** 2.5 * (t < landing)
    rush = [swell * swept_bandpass(noise[:, k], centre, 5.0) for k in range(3)]
    width = 1.0 - progress ** 1.5
    left = rush[2] + width * rush[0]
    right = rush[2] + width * rush[1]
    whoom_phase = 2 * np.pi * np.cumsum(220.0 * (55.0 / 220.0) ** progress) / RATE
    whoom = 0.35 * swell * np.sin(whoom_phase)
    after = np.maximum(t - landing, 0.0) * (t >= landing)
    thump_phase = 2 * np.pi * np.cumsum(42.0 + 100.0 * np.exp(-after / 0.04)) / RATE
    thump = (t >= landing) * np.sin(thump_phase) * np.exp(-after / 0.16)
    knock = (t >= landing) * noise[:, 0] * np.exp(-after / 0.008)
    low_knock = one_pole_lowpass(knock[:, None], 900.0)[:, 0]
    centre_part = whoom + 2.2 * thump + 1.5 * low_knock
    stereo = np.stack([left + centre_part, right + centre_part], axis=1)
    return fade_ends(stereo, 0.01, 0.05)


# ------------------------------------------------------------------ music
#
# The piece is rendered as one period of a loop: every note that rings past
# the end wraps around to the start, and the echo and reverb are circular, so
# the last frame runs straight on into the first.

CHORD_SECONDS = 7.5
CHORDS = (  # MIDI notes, sixteen chords of 7.5 s make the two minutes
    (50, 57, 60, 64, 65), (46, 53, 57, 62, 65), (41, 53, 57, 60, 67), (48, 55, 62, 64, 67),
    (43, 55, 58, 62, 69), (46, 53, 57, 62, 65), (50, 57, 60, 64, 65), (45, 52, 55, 60, 64),
    (46, 53, 57, 60, 62), (41, 48, 57, 60, 64), (43, 55, 58, 62, 65), (45, 52, 55, 62, 64),
    (50, 57, 60, 64, 69), (46, 53, 57, 62, 65), (41, 53, 57, 60, 67), (48, 55, 57, 62, 67),
)
SECTION_SECONDS = 30.0
PAD_ATTACK_SECONDS = 2.5
PAD_RELEASE_SECONDS = 3.5                     # each chord fades out under the next
SECTION_BRIGHTNESS = (0.28, 0.4, 0.5, 0.32)   # pad overtone strength in each section
BELL_SCALE = (62, 65, 67, 69, 72)             # D minor pentatonic around D4


def add_wrapped(buffer, start, signal):
    """Adds signal into the loop buffer at start, wrapping past the end."""
    length = buffer.shape[0]
    position = start % length
    while signal.shape[0] > 0:
        part = min(signal.shape[0], length - position)
        buffer[position:position + part] += signal[:part]
        signal = signal[part:]
        position = 0


def pad_note(note, seconds, brightness, rng):
    """A soft pad voice: two slightly detuned stacks of harmonics, one to
    each side, swelling in and dying away slowly."""
    t = time_axis(seconds)
    attack, release = PAD_ATTACK_SECONDS, PAD_RELEASE_SECONDS
    hold = seconds - release
    envelope = np.where(t < attack, 0.5 - 0.5 * np.cos(np.pi * t / attack), 1.0)
    envelope *= np.where(t > hold, 0.5 + 0.5 * np.cos(np.pi * np.clip((t - hold) / release, 0, 1)), 1.0)
    voices = []
    for detune_cents in (-6.0, 6.0):
        f0 = midi_hz(note) * 2.0 ** (detune_cents / 1200.0)
        voice = np.zeros_like(t)
        for harmonic in range(1, 5):
            voice += brightness ** (harmonic - 1) * np.sin(
                2 * np.pi * f0 * harmonic * t + rng.uniform(0, 2 * np.pi))
        voices.append(voice * envelope)
    return np.stack(voices, axis=1)


def bell_note(note, rng):
    """A glassy FM chime."""
    t = time_axis(4.0)
    f0 = midi_hz(note)
    index = 1.4 * np.exp(-t / 0.35)
    tone = np.sin(2 * np.pi * f0 * t + index * np.sin(2 * np.pi * f0 * 3.5 * t))
    tone *= np.exp(-t / 1.1)
    return pan(fade_ends(tone, 0.004, 0.3), rng.uniform(-0.6, 0.6))


def chord_at(seconds):
    return CHORDS[int(seconds // CHORD_SECONDS) % len(CHORDS)]


def bell_candidates(chord, shift):
    """The pentatonic notes and the chord's upper notes, moved up by shift."""
    notes = {n + shift for n in BELL_SCALE}
    notes |= {n - 12 * ((n - 62) // 12) + shift for n in chord[2:]}
    return sorted(notes)


def bell_events(section, rng):
    """(seconds into the piece, MIDI note) of the chimes of one section: sparse
    at first, busier next, short rising figures an octave up in the third
    section, sparse and low again in the last."""
    base = section * SECTION_SECONDS
    if section == 2:
        events = []
        for start in np.arange(1.0, SECTION_SECONDS - 1.0, 3.75):
            figure = sorted(rng.choice(bell_candidates(chord_at(base + start), 24), 3,
                                       replace=False))
            events += [(base + start + k * 0.375, note) for k, note in enumerate(figure)]
        return events
    gap = (3.2, 2.0, None, 3.6)[section]
    shift = (12, 12, None, 0)[section]
    events, moment = [], rng.uniform(0.5, 1.5)
    while moment < SECTION_SECONDS - 0.5:
        notes = bell_candidates(chord_at(base + moment), shift)
        events.append((base + moment, int(rng.choice(notes))))
        moment += gap * rng.uniform(0.6, 1.4)
    return events


def circular_delay(signal, seconds, gain, bounces):
    """Ping-pong echo over the loop: each repeat crosses to the other side."""
    out = signal.copy()
    shift = frames(seconds)
    echo = signal
    for bounce in range(1, bounces + 1):
        echo = np.roll(echo[:, ::-1], shift, axis=0) * gain
        out += echo
    return out


def circular_reverb(signal, seconds, decay, rng):
    """Convolution with decaying noise, one impulse response per side,
    computed circularly over the loop."""
    length = signal.shape[0]
    t = time_axis(seconds)
    wet = np.empty_like(signal)
    for side in range(2):
        response = np.zeros(length)
        response[:t.size] = rng.normal(0, 1, t.size) * np.exp(-t / decay)
        response /= np.sqrt(np.sum(response ** 2))
        wet[:, side] = np.fft.irfft(np.fft.rfft(signal[:, side]) * np.fft.rfft(response), length)
    return wet


def wind(length, rng):
    """Faint airy noise in a band that drifts up and down over the loop."""
    spectrum = np.fft.rfft(rng.normal(0, 1, (length, 2)), axis=0)
    hz = np.fft.rfftfreq(length, 1.0 / RATE)
    band = np.exp(-0.5 * (np.log(np.maximum(hz, 1.0) / 900.0) / 0.5) ** 2)
    noise = np.fft.irfft(spectrum * band[:, None], length, axis=0)
    t = np.arange(length) / RATE
    swell = 0.55 + 0.45 * np.sin(2 * np.pi * t / (MUSIC_SECONDS / 3.0))
    return noise / np.max(np.abs(noise)) * swell[:, None]


def make_music():
    """Pads, a low drone and chimes with echo, reverb and air, as one loop period."""
    rng = np.random.RandomState(7)
    length = frames(MUSIC_SECONDS)
    pads = np.zeros((length, 2))
    sub = np.zeros((length, 2))
    bells = np.zeros((length, 2))
    for index, chord in enumerate(CHORDS):
        section = int(index * CHORD_SECONDS // SECTION_SECONDS)
        start = frames(index * CHORD_SECONDS)
        for note in chord[1:]:
            add_wrapped(pads, start, pad_note(note, CHORD_SECONDS + PAD_RELEASE_SECONDS,
                                              SECTION_BRIGHTNESS[section], rng))
        root = chord[0] - 12 * ((chord[0] - 38) // 12)  # the drone stays between D2 and C#3
        add_wrapped(sub, start, pad_note(root, CHORD_SECONDS + PAD_RELEASE_SECONDS, 0.15, rng))
    for section in range(len(SECTION_BRIGHTNESS)):
        for moment, note in bell_events(section, rng):
            add_wrapped(bells, frames(moment), bell_note(note, rng))
    t = np.arange(length) / RATE
    breathing = 1.0 + 0.12 * np.sin(2 * np.pi * t / (MUSIC_SECONDS / 8.0))
    pads *= breathing[:, None]
    bells = circular_delay(bells, 0.6, 0.38, 5)
    dry = pads / np.max(np.abs(pads)) + 0.55 * sub / np.max(np.abs(sub)) \
        + 0.4 * bells / np.max(np.abs(bells))
    wet = circular_reverb(dry, 4.0, 1.1, rng)
    mix = 0.6 * dry + 0.5 * wet / np.max(np.abs(wet)) * np.max(np.abs(dry)) \
        + 0.12 * wind(length, rng) * np.max(np.abs(dry))
    return mix


# ------------------------------------------------------------ loop checks

SEAM_WINDOW_FRAMES = 1024           # frames on each side of the seam that are compared


def roughness(signal):
    """The largest second difference per frame: a click stands out in it."""
    return np.max(np.abs(np.diff(signal, 2, axis=0)), axis=1)


def check_loop_seam(path, source):
    """The decoded loop must keep its exact length (no encoder delay or padding
    left in, which would be a gap) and must be no rougher across the seam than
    the music it was made from, and its coding error there no larger than in
    the middle of the piece (a click would be both)."""
    decoded = decode_mp3(path)
    if decoded.shape != source.shape:
        sys.exit(f"{path}: decodes to {decoded.shape[0]} frames, expected {source.shape[0]}")
    window = SEAM_WINDOW_FRAMES
    around_seam = np.r_[-window:window]
    middle = source.shape[0] // 2 + around_seam
    seam_roughness = roughness(decoded[around_seam]).max()
    source_roughness = roughness(source[around_seam]).max()
    seam_error = np.abs(decoded[around_seam] - source[around_seam]).max()
    middle_error = np.abs(decoded[middle] - source[middle]).max()
    print(f"  loop: {decoded.shape[0]} frames decoded, as many as encoded; across the seam "
          f"roughness {seam_roughness:.4f} (source {source_roughness:.4f}), "
          f"coding error {seam_error:.4f} (middle of the piece {middle_error:.4f})")
    if seam_roughness > 1.5 * source_roughness or seam_error > 1.5 * middle_error:
        sys.exit(f"{path}: the loop seam clicks")


# ------------------------------------------------------------------- main

def main():
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else AUDIO_DIR
    output.mkdir(parents=True, exist_ok=True)
    for name, make, peak_db in (("plink.wav", make_plink, EFFECT_PEAK_DB),
                                ("bleep.wav", make_bleep, BLEEP_PEAK_DB),
                                ("echobell.wav", make_echobell, EFFECT_PEAK_DB)):
        path = output / name
        write_wav(path, normalise(make(), peak_db))
        report(path, read_wav(path))

    path = output / "implosion.mp3"
    write_mp3(path, normalise(make_implosion(), EFFECT_PEAK_DB), EFFECT_BITRATE_KBPS)
    report(path, decode_mp3(path))

    path = output / "backgroundmusic.mp3"
    music = to_pcm16(normalise(make_music(), MUSIC_PEAK_DB)) / 32767.0
    write_looping_mp3(path, music, MUSIC_BITRATE_KBPS)
    report(path, decode_mp3(path))
    check_loop_seam(path, music)


if __name__ == "__main__":
    main()
