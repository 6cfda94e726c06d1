"""Runs the desktop end-to-end test several times and prints the medians of what it records."""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ap = argparse.ArgumentParser()
ap.add_argument("--runs", type=int, default=3)
ap.add_argument("--program", required=True)
ap.add_argument("--shipped")
ap.add_argument("--dist", required=True)
ap.add_argument("--drag-source", required=True)
ap.add_argument("--work", required=True)
args = ap.parse_args()

here = os.path.dirname(os.path.abspath(__file__))
e2e = os.path.join(here, "..", "..", "host", "tests", "e2e", "run_e2e.py")
runs = []
for i in range(args.runs):
    work = os.path.join(args.work, "run%d" % i)
    r = subprocess.run([sys.executable, e2e, "--program", args.program, "--dist", args.dist,
                        "--drag-source", args.drag_source, "--work", work], capture_output=True, text=True)
    if r.returncode != 0:
        print(r.stdout[-2000:], r.stderr[-2000:])
        sys.exit("the end-to-end run failed")
    with open(os.path.join(work, "measurements.json")) as f:
        runs.append(json.load(f))


def median(key, sub=None):
    values = [r[key][sub] if sub else r[key] for r in runs if key in r]
    return statistics.median(values) if values else None


print("start to main page first paint: %s ms" % median("start_to_first_paint_ms"))
for windows in ("one_window", "three_windows"):
    key = "memory_%s_kib" % windows
    print("memory, %s: PSS %.0f MiB, RSS summed %.0f MiB over %d processes"
          % (windows.replace("_", " "), median(key, "pss") / 1024, median(key, "rss") / 1024, median(key, "processes")))
print("save_export of 5 MB through the bridge files (bytes sent ahead): %s ms" % median("save_5mb_bridge_files_ms"))
print("save_export of 5 MB as one JSON array of numbers: %s ms" % median("save_5mb_json_array_ms"))
if args.shipped and os.path.exists(args.shipped):
    with tempfile.TemporaryDirectory() as tmp:
        stripped = os.path.join(tmp, "velmora-desktop")
        subprocess.run(["strip", "-o", stripped, args.shipped], check=True)
        print("velmora-desktop: %d bytes as built, %d bytes stripped"
              % (os.path.getsize(args.shipped), os.path.getsize(stripped)))
