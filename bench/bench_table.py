#!/usr/bin/env python3
"""Prints the table of scripts/bench.sh from Google Benchmark JSON files: every "work/ours" beside its
"work/baseline", median with min and max over the repetitions, and the ratio of the medians. The time on the
clock by default; with CLOCK=cpu in the environment, the processor time of the benchmark's thread, which
moves far less on a machine that others load (but leaves out work done on other threads)."""

import json
import os
import re
import statistics
import sys
from collections import defaultdict

UNITS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
CLOCK = "cpu_time" if os.environ.get("CLOCK") == "cpu" else "real_time"


def times_by_work(paths):
    times = defaultdict(lambda: defaultdict(list))  # work -> "ours"/"baseline" -> milliseconds
    order = []
    for path in paths:
        with open(path) as file:
            for run in json.load(file)["benchmarks"]:
                if run.get("run_type") != "iteration" or run.get("error_occurred"):
                    continue
                match = re.match(r"(.*)/(ours|baseline)(/|$)", run["run_name"])
                if not match:
                    continue
                work, side = match.group(1), match.group(2)
                if work not in order:
                    order.append(work)
                times[work][side].append(run[CLOCK] * UNITS[run["time_unit"]])
    return order, times


def figure(values):
    if not values:
        return "-"
    return "%s (%s to %s)" % (milliseconds(statistics.median(values)), milliseconds(min(values)),
                              milliseconds(max(values)))


def milliseconds(value):
    if value >= 100:
        return "%.0f ms" % value
    if value >= 1:
        return "%.1f ms" % value
    return "%.3f ms" % value


def main(paths):
    order, times = times_by_work(paths)
    rows = [("work", "ours: median (min to max)", "baseline: median (min to max)", "ratio")]
    for work in order:
        ours, baseline = times[work]["ours"], times[work]["baseline"]
        ratio = "%.2fx" % (statistics.median(ours) / statistics.median(baseline)) if ours and baseline else "-"
        rows.append((work, figure(ours), figure(baseline), ratio))
    widths = [max(len(row[i]) for row in rows) for i in range(4)]
    for n, row in enumerate(rows):
        print("| " + " | ".join(cell.ljust(widths[i]) for i, cell in enumerate(row)) + " |")
        if n == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")


if __name__ == "__main__":
    main(sys.argv[1:])
