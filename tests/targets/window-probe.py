#!/usr/bin/env python3
"""Reads a screenshot of the standalone program's window (a binary PPM written by ImageMagick's import)
and checks it against the editor's layout.

  window-probe.py origin SHOT W H         prints "X Y": where the editor of W x H lies in the window (the
                                          window's frame is as wide on each side and below; the title above)
  window-probe.py layout SHOT X Y SCALE   checks the Work page's layout at that scale (1 or 1.75), airport
  window-probe.py pixel SHOT X Y          prints the pixel's "R G B"
  window-probe.py differ SHOT1 SHOT2 X Y W H [TOLERANCE]
                                          prints how many pixels of the area differ between the shots (by more
                                          than TOLERANCE, 0 by default, in some channel)
  window-probe.py runs SHOT X Y W BX BY   prints "X0 X1" for each run of at least 8 pixels on row Y from X
                                          to X + W - 1 that stand out from the pixel at (BX, BY): blocks on a
                                          lane, past its 1-pixel grid lines
  window-probe.py fade SHOT1 SHOT2 X Y BX BY
                                          prints how far the pixel at (X, Y) stands out from the one at
                                          (BX, BY) in SHOT2, as a share of how far it does in SHOT1 (the
                                          channel that stands out most in SHOT1)
Exits 1 with a message when a check fails."""

import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at : at + 1].isspace():
            at += 1
        if data[at : at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end : end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1 :]


class Shot:
    def __init__(self, path):
        self.width, self.height, self.pixels = read_ppm(path)

    def at(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return (-1, -1, -1)
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i : i + 3])


def silver(c):
    r, g, b = c
    return r > 160 and g > 160 and b > 170 and b >= r


def brightness(c):
    return sum(c)


def origin(shot, width, height):
    frame = (shot.width - width) // 2
    return frame, shot.height - height - frame


# Points of the Work page at scale 1 (540 x 620) and 1.75 (945 x 1085), in the airport skin: the bezel's
# silver, the tab well between the first two tabs against the Work tab, and the display's screen against
# the metal beside the display panel.
LAYOUT = {
    "1": {"bezel": (5, 310), "tab gap": (235, 34), "work tab": (200, 34), "screen": (270, 100), "metal": (18, 100)},
    "1.75": {"bezel": (9, 542), "tab gap": (411, 59), "work tab": (350, 59), "screen": (472, 175), "metal": (31, 175)},
}


def check_layout(shot, ox, oy, scale):
    points = {name: shot.at(ox + x, oy + y) for name, (x, y) in LAYOUT[scale].items()}
    failures = []
    if not silver(points["bezel"]):
        failures.append(f"bezel {points['bezel']} is not silver")
    if brightness(points["tab gap"]) + 20 > brightness(points["work tab"]):
        failures.append(f"the tab well {points['tab gap']} is not darker than the Work tab {points['work tab']}")
    if brightness(points["screen"]) + 20 > brightness(points["metal"]):
        failures.append(f"the display {points['screen']} is not darker than the metal {points['metal']}")
    if failures:
        sys.exit(f"layout at scale {scale}: " + "; ".join(failures))


def stands_out(c, background):
    return sum(abs(a - b) for a, b in zip(c, background)) > 24


def runs(shot, x, y, width, background):
    found, start = [], None
    for i in range(x, x + width + 1):
        inside = i < x + width and stands_out(shot.at(i, y), background)
        if inside and start is None:
            start = i
        elif not inside and start is not None:
            if i - start >= 8:
                found.append((start, i - 1))
            start = None
    return found


def fade(before, after, x, y, bx, by):
    was, now = before.at(x, y), after.at(x, y)
    was_bg, now_bg = before.at(bx, by), after.at(bx, by)
    channel = max(range(3), key=lambda c: abs(was[c] - was_bg[c]))
    spread = was[channel] - was_bg[channel]
    return 0.0 if spread == 0 else (now[channel] - now_bg[channel]) / spread


def main():
    command = sys.argv[1]
    if command == "origin":
        print(*origin(Shot(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])))
    elif command == "layout":
        check_layout(Shot(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
    elif command == "pixel":
        print(*Shot(sys.argv[2]).at(int(sys.argv[3]), int(sys.argv[4])))
    elif command == "differ":
        a, b = Shot(sys.argv[2]), Shot(sys.argv[3])
        x, y, w, h = (int(v) for v in sys.argv[4:8])
        tolerance = int(sys.argv[8]) if len(sys.argv) > 8 else 0
        print(
            sum(
                max(abs(p - q) for p, q in zip(a.at(i, j), b.at(i, j))) > tolerance
                for j in range(y, y + h)
                for i in range(x, x + w)
            )
        )
    elif command == "runs":
        shot = Shot(sys.argv[2])
        x, y, w, bx, by = (int(v) for v in sys.argv[3:8])
        for start, end in runs(shot, x, y, w, shot.at(bx, by)):
            print(start, end)
    elif command == "fade":
        x, y, bx, by = (int(v) for v in sys.argv[4:8])
        print(f"{fade(Shot(sys.argv[2]), Shot(sys.argv[3]), x, y, bx, by):.3f}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
