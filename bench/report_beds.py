#!/usr/bin/env python3
"""Prints the table of the busy disk, the NAS and USB beds from what scripts/bench wrote: NAME.times, one
per bed and case, holds "# TITLE", then one line "PEER SECONDS" for each timed run, with
nimbra-cli the first peer named. Ratios are of medians, so that a run slowed by another
program on the machine moves them little.

  report_beds.py WORK NAME..."""
import os
import statistics
import sys

# The goals of nimbra-cli against its peers, as a ratio of medians at most.
GOALS = {
    "nas-uptodate": {"cp": 0.3, "rclone": 1.5},
    "nas-firstcopy": {"cp": 1.0, "rclone": 1.5},
    "nas-bigfile": {"cp": 1.0},
    "usb-uptodate": {"cp": 0.8},
    "usb-firstcopy": {"cp": 1.1},
    "busy-firstcopy": {"cp": 1.2},
}

work, names = sys.argv[1], sys.argv[2:]
table = []
for name in names:
    with open(os.path.join(work, name + ".times")) as f:
        title = f.readline()[1:].strip()
        times = {}
        for line in f:
            peer, seconds = line.split()
            times.setdefault(peer, []).append(float(seconds))
    medians = {peer: statistics.median(t) for peer, t in times.items()}
    table.append((name, title, medians, min(len(t) for t in times.values())))

peers = list(dict.fromkeys(p for _, _, medians, _ in table for p in list(medians)[1:]))
print("| bed, case | runs | nimbra-cli | " + " | ".join(peers) + " | " +
      " | ".join(f"÷ {p}" for p in peers) + " | goal |")
print("|---" * (4 + 2 * len(peers)) + "|")
for name, title, medians, runs in table:
    ours = next(iter(medians.values()))
    cells = [f"{medians[p]:.2f} s" if p in medians else "" for p in peers]
    ratios = [f"{ours / medians[p]:.2f}x" if p in medians else "" for p in peers]
    goals = ", ".join(f"÷ {p} {'<=' if ours / medians[p] <= goal else 'MISSED >'} {goal}x"
                      for p, goal in GOALS.get(name, {}).items())
    print(f"| {title} | {runs} | {ours:.2f} s | " + " | ".join(cells + ratios) + f" | {goals} |")
