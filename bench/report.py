#!/usr/bin/env python3
"""Prints the benchmark table from hyperfine's JSON files."""
import json
import os
import sys

work, mem_small, mem_large = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rows = [
    ("up-to-date check, 20,000 files", "uptodate", ["cp -ru", "rsync -rtu"], 0.9),
    ("first copy, 20,000 files", "firstcopy", ["cp -r", "rsync -rt"], 1.1),
    ("one 1 GiB file", "bigfile", ["cp"], 1.2),
]
print(f"| case | nimbra-cli | peer | peer time | ratio | goal |")
print(f"|---|---|---|---|---|---|")
for title, name, peers, goal in rows:
    with open(os.path.join(work, name + ".json")) as f:
        results = json.load(f)["results"]
    ours = results[0]["mean"]
    for peer, result in zip(peers, results[1:]):
        ratio = ours / result["mean"]
        print(f"| {title} | {ours:.3f} s | {peer} | {result['mean']:.3f} s | {ratio:.2f}x | "
              f"{'<=' if ratio <= goal else 'MISSED >'} {goal}x |")
print()
print(f"| peak resident memory | 20,000 files | 200,000 files | growth |")
print(f"|---|---|---|---|")
print(f"| nimbra-cli up-to-date check | {mem_small / 1024:.1f} MiB | {mem_large / 1024:.1f} MiB | "
      f"{(mem_large - mem_small) / 1024:.2f} MiB |")
