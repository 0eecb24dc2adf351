#!/usr/bin/env python3
"""Writes demo-song.mid: 32 bars, 4/4 at 120 BPM, 3/4 from bar 13, 96 BPM from bar 21, 6/8 from bar 29.

A conductor track with the tempo and meter events and a melody track with one note per beat,
so the file opens in any sequencer. Run again to reproduce the committed file byte for byte.
"""
import struct
import sys

PPQ = 480


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def track(events):
    body = b"".join(vlq(delta) + data for delta, data in events)
    body += vlq(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def tempo(bpm):
    return b"\xff\x51\x03" + struct.pack(">I", round(60_000_000 / bpm))[1:]


def meter(num, den):
    return b"\xff\x58\x04" + bytes([num, den.bit_length() - 1, 24, 8])


# (first bar, numerator, denominator, bpm or None)
SECTIONS = [(1, 4, 4, 120), (13, 3, 4, None), (21, 3, 4, 96), (29, 6, 8, None)]
LAST_BAR = 32


def main(path):
    conductor, melody = [], []
    tick = 0
    last_conductor_tick = 0
    last_note_tick = 0
    for index, (first, num, den, bpm) in enumerate(SECTIONS):
        end = SECTIONS[index + 1][0] if index + 1 < len(SECTIONS) else LAST_BAR + 1
        events = [b"\xff\x03\x09Conductor"] if index == 0 else []
        events.append(meter(num, den))
        if bpm is not None:
            events.append(tempo(bpm))
        for data in events:
            conductor.append((tick - last_conductor_tick, data))
            last_conductor_tick = tick
        beat_ticks = PPQ * 4 // den
        for bar in range(first, end):
            for beat in range(num):
                pitch = 72 if beat == 0 else 67
                melody.append((tick - last_note_tick, bytes([0x90, pitch, 96])))
                melody.append((beat_ticks // 2, bytes([0x80, pitch, 0])))
                last_note_tick = tick + beat_ticks // 2
                tick += beat_ticks
    melody.insert(0, (0, b"\xff\x03\x06Melody"))
    melody.append((tick - last_note_tick, b"\xff\x01\x03end"))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, 2, PPQ)
    with open(path, "wb") as f:
        f.write(header + track(conductor) + track(melody))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "demo-song.mid")
