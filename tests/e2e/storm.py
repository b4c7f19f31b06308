#!/usr/bin/python3
"""The input storm of the input-storm run, as xdotool commands.

  storm.py WINDOW SEED   the commands, one a line, on stdout; the counts of
                         what they send on stderr

The game's window stands at 100, 100 on a 1280 x 1024 screen; the storm
moves the pointer inside it and far outside it, presses and releases every
button with and without Shift, presses keys and asks for other sizes.
"""

import random
import sys

from pixels import PICTURE_HEIGHT, PICTURE_WIDTH

STEPS = 6000
KEYS = ["a", "z", "space", "Return", "Tab", "BackSpace", "F1", "F5", "F12", "Left", "Up", "Home",
        "Delete", "1", "0", "Control_L", "Alt_L", "Shift_R", "Insert", "KP_Add"]
# Outside the window on every side, as far as the screen or the pointer goes.
OUTSIDE_X = [0, 50, 99, 100 + PICTURE_WIDTH, 1279]
OUTSIDE_Y = [0, 50, 99, 100 + PICTURE_HEIGHT, 1023]
SIZES = [(640, 480), (1, 1), (3000, 2000), (PICTURE_WIDTH, PICTURE_HEIGHT - 1), (PICTURE_WIDTH - 1, PICTURE_HEIGHT)]


class Storm:
    def __init__(self, window, seed):
        self.window = window
        self.rng = random.Random(seed)
        self.counts = {"moves": 0, "presses": 0, "releases": 0, "keys": 0, "resizes": 0, "shift": 0}
        self.held = set()
        self.lines = []

    def move(self):
        rng = self.rng
        if rng.random() < 0.8:
            self.lines.append(f"mousemove --window {self.window} {rng.randint(0, PICTURE_WIDTH - 1)} "
                              f"{rng.randint(0, PICTURE_HEIGHT - 1)}")
        else:
            x = rng.choice(OUTSIDE_X + [rng.randint(0, 1279)])
            y = rng.choice(OUTSIDE_Y + [rng.randint(0, 1023)])
            self.lines.append(f"mousemove {x} {y}" if rng.random() < 0.8 else f"mousemove --window {self.window} 9000 9000")
        self.counts["moves"] += 1

    def button(self):
        button = self.rng.randint(1, 7)
        if button in self.held:
            self.lines.append(f"mouseup {button}")
            self.held.discard(button)
            self.counts["releases"] += 1
        else:
            self.lines.append(f"mousedown {button}")
            self.held.add(button)
            self.counts["presses"] += 1

    def key(self):
        self.lines.append(f"key {self.rng.choice(KEYS)}")
        self.counts["keys"] += 1

    def shift(self):
        down = "shift" in self.held
        self.lines.append("keyup shift" if down else "keydown shift")
        (self.held.discard if down else self.held.add)("shift")
        self.counts["shift"] += 1

    def resize(self):
        width, height = self.rng.choice(SIZES)
        self.lines.append(f"windowsize {self.window} {width} {height}")
        self.counts["resizes"] += 1

    def blow(self):
        for step in range(STEPS):
            roll = self.rng.random()
            if roll < 0.55:
                self.move()
            elif roll < 0.70:
                self.button()
            elif roll < 0.80:
                self.key()
            elif roll < 0.85:
                self.shift()
            elif roll < 0.87:
                self.resize()
            if step % 40 == 0:
                self.lines.append("sleep 0.02")
        self.release_all()
        self.press_on_open_field()

    def release_all(self):
        for button in sorted(b for b in self.held if b != "shift"):
            self.lines.append(f"mouseup {button}")
            self.counts["releases"] += 1
        if "shift" in self.held:
            self.lines.append("keyup shift")

    def press_on_open_field(self):
        # The last word is a left press on open field after every right press:
        # a right press in toy mode clears the formations still gathering, so
        # without it whether any formation lives to collapse would depend on
        # how many frames the machine's load allowed between the presses.
        self.lines += [f"mousemove --window {self.window} 297 300", f"mousemove --window {self.window} 300 300",
                       "sleep 0.1", "mousedown 1", "mouseup 1"]
        self.counts["presses"] += 1
        self.counts["releases"] += 1


def main(arguments):
    if len(arguments) != 2:
        sys.exit(__doc__)
    storm = Storm(arguments[0], int(arguments[1]))
    storm.blow()
    print("\n".join(storm.lines))
    print(" ".join(f"{k}={v}" for k, v in storm.counts.items()), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
