#!/usr/bin/env python3
"""Prints the benchmark tables from hyperfine's JSON files and the figures scripts/bench
measured itself.

In each case the first command is nimbra-cli, the second the window, then the peers.
The window's run is the time from the run's start to its end that the program wrote into
times-CASE (the first line is hyperfine's warm-up); its process time is hyperfine's."""
import json
import os
import sys

work = sys.argv[1]
mem_small, mem_large, gui_mem_small, gui_mem_large = (int(a) for a in sys.argv[2:6])
gui_large_s, cli_large_s = float(sys.argv[6]), float(sys.argv[7])


def results(name):
    with open(os.path.join(work, name + ".json")) as f:
        return json.load(f)["results"]


rows = [
    # title, case, peers, goal of nimbra-cli against its peers, goal of the window against nimbra-cli
    ("up-to-date check, 20,000 files", "uptodate", ["cp -ru", "rsync -rtu"], 0.9, 1.2),
    ("first copy, 20,000 files", "firstcopy", ["cp -r", "rsync -rt"], 1.2, 1.3),  # copies made durable before their dates
    ("one 1 GiB file", "bigfile", ["cp"], 1.2, 1.1),
]


def lines_of(name):
    with open(os.path.join(work, name)) as f:
        return [line.split() for line in f if line.strip()]


def verdict(ratio, goal):
    return f"{'<=' if ratio <= goal else 'MISSED >'} {goal}x"


print("| case | nimbra-cli | peer | peer time | ratio | goal |")
print("|---|---|---|---|---|---|")
for title, name, peers, goal, _ in rows:
    res = results(name)
    ours = res[0]["mean"]
    for peer, result in zip(peers, res[2:]):
        ratio = ours / result["mean"]
        print(f"| {title} | {ours:.3f} s | {peer} | {result['mean']:.3f} s | {ratio:.2f}x | {verdict(ratio, goal)} |")

print()
print("| case | nimbra-cli | window process | window run | window run/CLI | goal |")
print("|---|---|---|---|---|---|")
for title, name, _, _, goal in rows:
    res = results(name)
    cli, window = res[0]["mean"], res[1]["mean"]
    runs = [float(fields[0]) for fields in lines_of("times-" + name)[1:]]
    run = sum(runs) / len(runs)
    print(f"| {title} | {cli:.3f} s | {window:.3f} s | {run:.3f} s | {run / cli:.2f}x | {verdict(run / cli, goal)} |")

print()
print("| nimbra-cli | first copy | first copy with --verify | cost of --verify |")
print("|---|---|---|---|")
for title, name in [("first copy, 20,000 files", "verify-firstcopy"), ("one 1 GiB file", "verify-bigfile")]:
    plain, verified = (result["mean"] for result in results(name))
    print(f"| {title} | {plain:.3f} s | {verified:.3f} s | {verified / plain:.2f}x |")

print()
print("| stop pressed halfway through the window's run (3 tries) | pressed after | click taken after | run ended after | goal: run ended |")
print("|---|---|---|---|---|")
for title, name, *_ in rows:
    after = lines_of("stop-after-" + name)[0][0]
    tries = [fields for fields in lines_of("stop-" + name) if len(fields) == 3]
    if not tries:
        print(f"| {title} | {after} ms | the run ended before the click | | |")
        continue
    taken = ", ".join(fields[1] for fields in tries)
    ended = [float(fields[2]) for fields in tries]
    print(f"| {title} | {after} ms | {taken} ms | {', '.join(f'{ms:.1f}' for ms in ended)} ms | "
          f"{'<=' if max(ended) <= 100 else 'MISSED >'} 100 ms |")

print()
print("| peak resident memory | 20,000 files | 200,000 files | growth |")
print("|---|---|---|---|")
print(f"| nimbra-cli up-to-date check | {mem_small / 1024:.1f} MiB | {mem_large / 1024:.1f} MiB | "
      f"{(mem_large - mem_small) / 1024:.2f} MiB |")
print(f"| window first copy (one log line per file) | {gui_mem_small / 1024:.1f} MiB | {gui_mem_large / 1024:.1f} MiB | "
      f"{(gui_mem_large - gui_mem_small) / 1024:.2f} MiB |")
print()
print(f"First copy of 200,000 files, one run each: window {gui_large_s:.2f} s (process), "
      f"nimbra-cli {cli_large_s:.2f} s, {gui_large_s / cli_large_s:.2f}x.")
