#!/usr/bin/python3
"""Plays the real game under an X display and takes the screenshots shown in
the README (docs/screenshots/).

Usage: DISPLAY=:N tools/take_screenshots.py BUILD/orbivane [OUTPUT_DIR [PART...]]
PARTs: menus (the screens and toy mode), busy (a busy game, a hovered and a
grabbed mass), over (sweeps the field until the game ends); default all.

Run from anywhere; the game runs with the repository root as its working
directory. Needs xdotool and ImageMagick's import, as the end-to-end tests
do, and python3-pil and python3-numpy. The game's random start differs from
run to run, so the pictures do too; the script finds the target on screen
and reads each new mass from the console line the game writes, and plans
its moves from those. The picture's size, the world's scale, the field's
bounds and where to click the menus come from tests/e2e/pixels.py, as for
the end-to-end runs.
"""

import math
import re
import subprocess
import sys
import threading
import time
from pathlib import Path

import numpy as np
from PIL import Image, ImageFilter

REPOSITORY = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPOSITORY / "tests" / "e2e"))
from pixels import (FIELD_BOTTOM, FIELD_LEFT, FIELD_RIGHT, FIELD_TOP, FORMATION_LINE,  # noqa: E402
                    GAME_BUTTON, INSTRUCTIONS_CLICK, PICTURE_HEIGHT, PICTURE_WIDTH, TITLE_CLICK,
                    TOY_BUTTON, WORLD_UNITS_PER_PIXEL, pixel_to_world, world_to_pixel)

EMITTER = (-50.0, 37.5)
PARTICLE_SPEED = 100.0
NEAR_FIELD = 10.0   # world units around the field where the stream still counts as on it


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


class Game:
    """The running game: its window, its console lines and the masses they
    announce (x, y, size in world units)."""

    def __init__(self, binary):
        self.process = subprocess.Popen([binary], cwd=REPOSITORY, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.masses = []
        self.lock = threading.Lock()
        threading.Thread(target=self.read_console, daemon=True).start()
        self.window = self.find_window()
        time.sleep(1.5)

    def read_console(self):
        for line in self.process.stdout:
            match = FORMATION_LINE.match(line)
            if match:
                with self.lock:
                    self.masses.append(tuple(float(v) for v in match.groups()))

    def find_window(self):
        for _ in range(100):
            found = subprocess.run(["xdotool", "search", "--name", "^Orbivane$"], capture_output=True, text=True).stdout.split()
            if found:
                return found[0]
            time.sleep(0.1)
        raise SystemExit("no window titled Orbivane appeared")

    def origin(self):
        geometry = xdotool("getwindowgeometry", self.window)
        x, y = re.search(r"Position: (\d+),(\d+)", geometry).groups()
        return int(x), int(y)

    def move(self, x, y):
        xdotool("mousemove", "--window", self.window, x, y)

    def click(self, x, y, button=1):
        self.move(x, y)
        time.sleep(0.2)
        xdotool("click", button)
        time.sleep(0.4)

    def drag(self, start, end, steps=12):
        self.move(*start)
        time.sleep(0.3)
        xdotool("mousedown", 1)
        time.sleep(0.3)
        for i in range(1, steps + 1):
            t = i / steps
            self.move(round(start[0] + (end[0] - start[0]) * t), round(start[1] + (end[1] - start[1]) * t))
            time.sleep(0.08)
        time.sleep(0.3)
        xdotool("mouseup", 1)
        time.sleep(0.3)

    def grab(self):
        """The window as the player sees it (raw pixels: a PNG takes too long
        to catch a collapse that lasts a second and a half)."""
        x, y = self.origin()
        width, height = map(int, xdotool("getdisplaygeometry").split())
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
        return Image.frombytes("RGB", (width, height), raw).crop((x, y, x + PICTURE_WIDTH, y + PICTURE_HEIGHT))

    def mass_near(self, point, timeout=30):
        """The mass announced for a formation started at this world point
        (the console prints the point the click mapped to)."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            with self.lock:
                for mass in self.masses:
                    if math.hypot(mass[0] - point[0], mass[1] - point[1]) < 0.2:
                        return mass
            time.sleep(0.1)
        return None

    def form(self, point):
        """Starts a formation at the world point and returns the point the
        game takes for it."""
        pixel = world_to_pixel(*point)
        self.click(*pixel)
        return pixel_to_world(*pixel)

    def wait_for_masses(self, count, timeout=40):
        deadline = time.time() + timeout
        while time.time() < deadline:
            with self.lock:
                if len(self.masses) >= count:
                    return True
            time.sleep(0.1)
        return False

    def stop(self):
        # The audio library turns SIGTERM into a quit request the game loop
        # never reads, so Escape is what closes it.
        try:
            xdotool("key", "--window", self.window, "Escape")
            self.process.wait(timeout=5)
        except (subprocess.SubprocessError, subprocess.CalledProcessError):
            self.process.kill()
            self.process.wait()


# ---------------------------------------------------------------- reading the screen

def find_target(image):
    """Window centre and diameter in pixels of the target: the only thing on
    the field drawn as two light grey rings. None when nothing matches."""
    a = np.asarray(image, float)
    light_grey = (a.mean(axis=2) > 70) & (a.max(axis=2) - a.min(axis=2) < 40)
    spectrum = np.fft.rfft2(light_grey.astype(float))
    h, w = light_grey.shape
    yy, xx = np.mgrid[0:h, 0:w]
    r = np.hypot(np.minimum(yy, h - yy), np.minimum(xx, w - xx))
    best = (0.0, None)
    for diameter in range(48, 106, 2):
        half = diameter / 2
        outer = np.abs(r - 0.84 * half) <= 1.5
        inner = np.abs(r - 0.5 * half) <= 1.2
        gap = (r > 0.58 * half) & (r < 0.76 * half)
        template = outer / outer.sum() + inner / inner.sum() - gap / gap.sum()
        score = np.fft.irfft2(spectrum * np.conj(np.fft.rfft2(template)), s=light_grey.shape)
        row, col = np.unravel_index(np.argmax(score), score.shape)
        if score[row, col] > best[0]:
            best = (score[row, col], (col, row, diameter))
    return best[1] if best[0] > 1.2 else None


def frame_step(image):
    """Seconds per frame, from the spacing of the particles on the straight
    stream (per tick a particle moves 100 dt + 100 dt^2 there)."""
    a = np.asarray(image, int)[world_to_pixel(*EMITTER)[1]]
    green = (a[:, 1] > 90) & (a[:, 0] < 90)
    starts = np.nonzero(green[1:] & ~green[:-1])[0]
    if len(starts) < 3:
        return 0.02
    spacing = np.median(np.diff(starts)) * WORLD_UNITS_PER_PIXEL / PARTICLE_SPEED
    return (-1 + math.sqrt(1 + 4 * spacing)) / 2


# ---------------------------------------------------------------- planning

def stream_through(fixed, candidates, size, dt, ticks=300):
    """One particle per candidate spot for a further mass of this size,
    stepped as the game steps it; returns each tick's positions (ticks x n x
    2) and whether each run kept out of every mass's core."""
    spots = np.asarray(candidates, float)
    n = len(spots)
    masses = [(np.full(n, x), np.full(n, y), s) for x, y, s in fixed] + [(spots[:, 0], spots[:, 1], size)]
    p = np.tile(np.array(EMITTER), (n, 1))
    v = np.tile(np.array([PARTICLE_SPEED, 0.0]), (n, 1))
    clear = np.ones(n, bool)
    trail = []
    for _ in range(ticks):
        a = np.zeros((n, 2))
        for mx, my, s in masses:
            d = np.stack([mx - p[:, 0], my - p[:, 1]], axis=1)
            d2 = (d ** 2).sum(axis=1)
            near = (d2 <= 2 * s * s) & (d2 > 0)
            clear &= d2 >= (0.2 * s + 1.0) ** 2
            a += np.where(near[:, None], d * (s / np.maximum(d2, 1e-9) * 100)[:, None], 0.0)
        p = p + dt * (dt * v + a * dt * dt * 0.5)
        v = v + a * dt
        v = v / np.linalg.norm(v, axis=1, keepdims=True) * PARTICLE_SPEED
        p = p + dt * v
        trail.append(p.copy())
    return np.array(trail), clear


def misses(size, fixed, target, dts, spots):
    """For each spot, how far (in target radii) the stream passes from the
    target centre with a mass of this size there, worst over the frame
    steps; huge where the stream would run through a mass's core or the
    mass would cover the target."""
    tx, ty, diameter = target
    worst = np.zeros(len(spots))
    allowed = np.ones(len(spots), bool)
    for dt in dts:
        trail, clear = stream_through(fixed, spots, size, dt)
        # the path between ticks counts: the frame step wavers, so the
        # particles' positions along it wander from one to the next
        start, end = trail[:-1], trail[1:]
        along = end - start
        t = ((tx - start[..., 0]) * along[..., 0] + (ty - start[..., 1]) * along[..., 1]) / np.maximum((along ** 2).sum(axis=-1), 1e-9)
        nearest = start + np.clip(t, 0, 1)[..., None] * along
        on_field = ((nearest[..., 0] >= FIELD_LEFT - NEAR_FIELD) & (nearest[..., 0] <= FIELD_RIGHT + NEAR_FIELD)
                    & (nearest[..., 1] > FIELD_BOTTOM - NEAR_FIELD) & (nearest[..., 1] < FIELD_TOP + NEAR_FIELD))
        distance = np.where(on_field, np.hypot(nearest[..., 0] - tx, nearest[..., 1] - ty), 1e9)
        worst = np.maximum(worst, distance.min(axis=0) / (diameter / 2))
        allowed &= clear
    away = np.hypot(spots[:, 0] - tx, spots[:, 1] - ty) > 0.3 * size + 3
    return np.where(allowed & away, worst, 1e9)


def ranked_spots(size, fixed, target, dts, spots):
    """All usable spots, best first, as (miss in target radii, spot)."""
    worst = misses(size, fixed, target, dts, spots)
    return [(float(worst[i]), (float(spots[i, 0]), float(spots[i, 1]))) for i in np.argsort(worst, kind="stable") if worst[i] < 1e8]


def target_lit(image, target):
    """Whether the target's outer ring shows opaque (lit) rather than half
    transparent."""
    tx, ty, diameter = target
    cx, cy = world_to_pixel(tx, ty)
    radius = 0.84 * diameter / 2 / WORLD_UNITS_PER_PIXEL
    a = np.asarray(image, float)
    angles = np.linspace(0, 2 * math.pi, 48, endpoint=False)
    xs = np.clip(np.round(cx + radius * np.cos(angles)).astype(int), 0, PICTURE_WIDTH - 1)
    ys = np.clip(np.round(cy + radius * np.sin(angles)).astype(int), 0, PICTURE_HEIGHT - 1)
    return float(np.median(a[ys, xs].mean(axis=1))) > 175


def glow_around(image, centre, radius=110):
    """Mean brightness near a window point: high while a collapse flares."""
    x, y = centre
    box = (max(0, x - radius), max(0, y - radius), min(PICTURE_WIDTH, x + radius), min(PICTURE_HEIGHT, y + radius))
    return float(np.asarray(image.crop(box), float).mean())


def plan_three(target, dts):
    """Spots for three masses of the usual size that together bend the
    stream through the target, each passing near enough to bend it and well
    apart from the others and from the target; None when the target is out
    of reach."""
    tx, ty, _ = target
    grid = spot_grid(step=1.5)
    chosen = []
    for _ in range(3):
        fixed = [(x, y, NOMINAL_SIZE) for x, y in chosen]
        worst = misses(NOMINAL_SIZE, fixed, target, dts, grid)
        trail, _ = stream_through(fixed, grid, NOMINAL_SIZE, dts[len(dts) // 2])
        passing = np.hypot(trail[..., 0] - grid[:, 0], trail[..., 1] - grid[:, 1]).min(axis=0)
        apart = (np.hypot(grid[:, 0] - tx, grid[:, 1] - ty) > 15) & (passing < 0.9 * NOMINAL_SIZE)
        for x, y in chosen:
            apart &= np.hypot(grid[:, 0] - x, grid[:, 1] - y) > 22
        worst = np.where(apart, worst, 1e9)
        best = int(np.argmin(worst))
        if worst[best] > 0.6:
            return None
        chosen.append((float(grid[best, 0]), float(grid[best, 1])))
    return chosen


def spot_grid(centre=None, reach=None, step=1.0):
    """Spots on the field, the whole of it or within reach of a centre, kept
    in from its edges."""
    if centre is None:
        xs = np.arange(FIELD_LEFT + 4, FIELD_RIGHT - 4 + 0.1, step)
        ys = np.arange(FIELD_BOTTOM + 4, FIELD_TOP - 4 + 0.1, step)
    else:
        xs = np.arange(centre[0] - reach, centre[0] + reach + 1e-6, step)
        ys = np.arange(centre[1] - reach, centre[1] + reach + 1e-6, step)
    return np.array([(x, y) for x in xs for y in ys
                     if FIELD_LEFT + 2 < x < FIELD_RIGHT - 2 and FIELD_BOTTOM + 2 < y < FIELD_TOP - 2])


# ---------------------------------------------------------------- the tour

NOMINAL_SIZE = 25.0   # a typical new mass, before the console tells its size
GRID_STEP = 12.5   # world units between the clicks that sweep up the rocks
# Masses parked here sit on the straight stream before anything can bend it,
# so it runs through their cores and wears them all away; the spot keeps
# clear of the sweep's clicks.
PARKING = (-37.5, 37.5)


class Tour:
    def __init__(self, binary, out):
        self.binary = binary
        self.out = Path(out)
        self.out.mkdir(parents=True, exist_ok=True)

    def save(self, game, name):
        image = game.grab()
        image.save(self.out / f"{name}.png", optimize=True)
        print(f"saved {name}.png", flush=True)
        return image

    def run(self, parts):
        if "menus" in parts:
            self.toy()
        game = self.game_with_reachable_target()
        try:
            if "busy" in parts:
                self.busy_game(game)
                self.hover_and_grab(game)
            if "over" in parts:
                self.game_over(game)
        finally:
            game.stop()

    def toy(self):
        game = Game(self.binary)
        try:
            self.save(game, "1-title")
            game.click(*TITLE_CLICK)
            self.save(game, "2-choice")
            game.click(*TOY_BUTTON)
            self.save(game, "4-toy-instructions")
            game.click(*INSTRUCTIONS_CLICK)
            time.sleep(1.0)
            for spot in [(-20.0, 50.0), (12.0, 27.0)]:
                game.click(*world_to_pixel(*spot))
            game.wait_for_masses(2)
            time.sleep(3.0)
            self.save(game, "6-toy")
        finally:
            game.stop()

    def game_with_reachable_target(self, tries=12):
        """A game whose first target the stream can be bent onto."""
        for attempt in range(tries):
            game = Game(self.binary)
            game.click(*TITLE_CLICK)
            game.click(*GAME_BUTTON)
            if attempt == 0:
                self.save(game, "3-game-instructions")
            game.click(*INSTRUCTIONS_CLICK)
            time.sleep(1.5)
            first = game.grab()
            found = find_target(first)
            if found is not None:
                dt = frame_step(first)
                self.dts = sorted({round(dt * f, 3) for f in (0.8, 1.0, 1.2)})
                px, py, diameter = found
                self.target = (*pixel_to_world(px, py), diameter * WORLD_UNITS_PER_PIXEL)
                self.plan = plan_three(self.target, self.dts)
                print(f"frame step {dt:.3f} s, target {self.target}, plan {self.plan}", flush=True)
                if self.plan is not None:
                    return game
            game.stop()
        raise SystemExit("no game with a target the stream can reach")

    def busy_game(self, game):
        """Three masses bend the stream through the lit target while a fourth
        forms."""
        points = [game.form(spot) for spot in self.plan]
        masses = [game.mass_near(p) for p in points]
        time.sleep(3.0)
        *others, (mx, my, size) = [m for m in masses if m is not None]
        candidates = ranked_spots(size, others, self.target, self.dts, spot_grid((mx, my), 8.0, 0.5))
        here, things = (mx, my), others + [(mx, my, size), self.target]
        for miss_by, spot in candidates[:4] or [(math.inf, (mx, my))]:
            print(f"last mass {size:.1f} to {spot}, miss {miss_by:.2f}", flush=True)
            corner = self.far_corner(things)
            game.form(corner)
            things.append((*corner, NOMINAL_SIZE))
            game.drag(world_to_pixel(*here), world_to_pixel(*spot), steps=3)
            here = spot
            burst = [game.grab() for _ in range(14)]
            lit = [image for image in burst if target_lit(image, self.target)]
            if lit:
                break
        self.corner = corner
        best = max(lit or burst, key=lambda image: glow_around(image, world_to_pixel(*corner)))
        best.save(self.out / "5-game.png", optimize=True)
        print("saved 5-game.png", flush=True)

    @staticmethod
    def far_corner(things):
        corners = [(-38, 10), (-38, 65), (38, 10), (38, 65), (0, 8), (0, 67), (-20, 67), (20, 8)]
        return max(corners, key=lambda c: min(math.hypot(c[0] - t[0], c[1] - t[1]) for t in things))

    def hover_and_grab(self, game):
        mx, my, _ = game.mass_near(self.corner) or game.masses[-1]
        time.sleep(2.0)   # the announced collapse takes 1.5 s to leave its mass
        game.move(*world_to_pixel(mx + 3, my + 3))
        time.sleep(0.3)
        game.move(*world_to_pixel(mx, my))
        time.sleep(1.5)
        self.save(game, "7-hovered")
        xdotool("mousedown", 1)
        time.sleep(0.8)
        self.save(game, "8-grabbed")
        xdotool("mouseup", 1)

    def game_over(self, game):
        """Sweeps every rock into masses, parks the masses on the stream's
        straight line, where they wear away, and waits for the end."""
        self.park(game, [(m[0], m[1]) for m in game.masses])
        swept = len(game.masses)
        for x in np.arange(FIELD_LEFT + GRID_STEP / 2, FIELD_RIGHT, GRID_STEP):
            for y in np.arange(FIELD_BOTTOM + GRID_STEP / 2, FIELD_TOP, GRID_STEP):
                if not any(math.hypot(x - mx, y - my) < 0.2 * s + 1 for mx, my, s in game.masses):
                    game.form((x, y))
        self.settle(game)
        self.park(game, [(m[0], m[1]) for m in game.masses[swept:]])
        stubborn = {}
        for _ in range(40):
            time.sleep(5)
            image = game.grab()
            if banner_shown(image):
                image.save(self.out / "9-game-over.png", optimize=True)
                print("saved 9-game-over.png", flush=True)
                return
            self.park(game, [pixel_to_world(*self.nudge(spot, stubborn)) for spot in masses_seen(image, find_target(image))])
        print("the game did not end", flush=True)

    @staticmethod
    def nudge(spot, stubborn):
        """A mass seen again where it was is pressed a little off its centre
        next time, in case the press missed its core."""
        key = (spot[0] // 12, spot[1] // 12)
        tries = stubborn.get(key, 0)
        stubborn[key] = tries + 1
        dx, dy = [(0, 0), (5, 0), (0, 5), (-5, 0), (0, -5)][tries % 5]
        return spot[0] + dx, spot[1] + dy

    @staticmethod
    def settle(game, quiet=6.0):
        """Waits until no new mass has been announced for a while."""
        count, since = len(game.masses), time.time()
        while time.time() - since < quiet:
            time.sleep(0.5)
            if len(game.masses) != count:
                count, since = len(game.masses), time.time()
        time.sleep(2.0)

    @staticmethod
    def park(game, spots):
        for spot in spots:
            if math.hypot(spot[0] - PARKING[0], spot[1] - PARKING[1]) > 3:
                game.drag(world_to_pixel(*spot), world_to_pixel(*PARKING), steps=4)


def masses_seen(image, target=None):
    """Window centres of the masses left away from the parking spot: bright
    things drawn wider than a rock (about 10 pixels) that are not the green
    or yellow stream."""
    a = np.asarray(image, int)
    stream = (a[..., 1] > 100) & (a[..., 2] < 90) & (a[..., 1] * 100 >= a[..., 0] * 85)
    solid = (a.max(axis=2) > 75) & ~stream
    mask = Image.fromarray((solid * 255).astype(np.uint8)).filter(ImageFilter.MinFilter(7))
    left = np.argwhere(np.asarray(mask) > 0)
    park_x, park_y = world_to_pixel(*PARKING)
    centres = []
    while len(left):
        row, col = left[0]
        near = np.hypot(left[:, 0] - row, left[:, 1] - col) < 40
        cy, cx = left[near].mean(axis=0)
        on_target = target is not None and math.hypot(cx - target[0], cy - target[1]) < target[2] * 0.7
        if near.sum() >= 4 and math.hypot(cx - park_x, cy - park_y) > 40 and not on_target:
            centres.append((int(round(cx)), int(round(cy))))
        left = left[~near]
    return centres


def banner_shown(image):
    """Whether the big white game over lines stand in the middle left."""
    a = np.asarray(image.crop((200, 300, 800, 420)), int)
    return int(((a > 235).all(axis=2)).sum()) > 1500


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    out = sys.argv[2] if len(sys.argv) > 2 else REPOSITORY / "docs" / "screenshots"
    Tour(sys.argv[1], out).run(sys.argv[3:] or ["menus", "busy", "over"])


if __name__ == "__main__":
    main()
