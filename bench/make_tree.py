#!/usr/bin/env python3
"""Makes a tree of small files: FOLDERS folders of FILES files each, 1 to 4 KiB."""
import os
import sys

root, folders, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
stamp = 1577934245  # a fixed date, so runs compare alike
for f in range(folders):
    folder = os.path.join(root, f"d{f:04d}")
    os.makedirs(folder, exist_ok=True)
    for i in range(files):
        path = os.path.join(folder, f"f{i:03d}.dat")
        with open(path, "wb") as out:
            out.write(os.urandom(1024 * (1 + (i + f) % 4)))
        os.utime(path, (stamp, stamp))
