#!/usr/bin/env python3
"""Sums up the sanitizer reports in a folder of logs (one file per process, as log_path writes them).

    scripts/sanitizer-summary.py LOGS ROOT BUILD thread|address

A report belongs to the project when a frame near the top of one of its access stacks (or of a leak's
allocation) lies in ROOT/src or ROOT/tests (sources are named relative to the BUILD folder); the stacks
of a block's allocation or of a thread's start only say where things came from.
"""
import collections
import glob
import os
import re
import sys

logs, root, build, mode = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3], sys.argv[4]
kind = {"thread": "ThreadSanitizer", "address": "AddressSanitizer"}[mode]
start = re.compile(r"^(?:==\d+==)?(?:WARNING|ERROR): (?:ThreadSanitizer|AddressSanitizer|LeakSanitizer): ([a-z-]+(?: [a-z-]+)*)")
leak = re.compile(r"^(Direct|Indirect) leak of")
frame = re.compile(r"^\s+#(\d+) ")
location = re.compile(r" ((?:/|\.\./)[^ :()]+):(\d+)")
access_header = re.compile(r"(read|write) of size|leak of", re.I)

reports = []
for path in sorted(glob.glob(os.path.join(logs, "*"))):
    cur, header, first = None, "", False
    for line in open(path, errors="replace"):
        m = start.match(line)
        if m or leak.match(line):
            what = re.sub(r" on( unknown)? address$", "", m.group(1)) if m else "leak"
            if what == "detected memory leaks":
                cur = None  # each leak below is a report of its own
                continue
            cur = {"what": what, "stacks": [], "summary": ""}
            reports.append(cur)
            header, first = line, True
            continue
        if cur is None:
            continue
        if line.startswith("SUMMARY:"):
            cur["summary"] = line.strip()
            cur = None
            continue
        f = frame.match(line)
        if not f:
            if line.strip():
                header = line
            continue
        if f.group(1) == "0":
            cur["stacks"].append({"access": first or bool(access_header.search(header)), "frames": []})
            first = False
        w = location.search(line)
        loc = os.path.normpath(os.path.join(build, w.group(1))) + ":" + w.group(2) if w else ""
        cur["stacks"][-1]["frames"].append(loc)

own_dirs = (os.path.join(root, "src") + "/", os.path.join(root, "tests") + "/")


def place(report):
    for stack in report["stacks"]:
        if not stack["access"]:
            continue
        # The first frames made the access; deeper ones only called them.
        for loc in stack["frames"][:4]:
            if loc.startswith(own_dirs):
                return loc
    return None


counts = collections.Counter()
sites = collections.defaultdict(collections.Counter)
for r in reports:
    loc = place(r)
    where = "project" if loc else "elsewhere"
    counts[(where, r["what"])] += 1
    sites[(where, r["what"])][loc[len(root) + 1:] if loc else r["summary"][:160]] += 1

print(f"\n{kind} summary ({len(reports)} reports, in {logs}):")
if not reports:
    print("  nothing reported")
for (where, what), n in sorted(counts.items()):
    print(f"  {where:9} {what}: {n} reports at {len(sites[(where, what)])} places")
    if where == "project":
        for site, k in sorted(sites[(where, what)].items()):
            print(f"      {k:4} {site}")
own = sum(n for (where, _), n in counts.items() if where == "project")
print(f"{kind}: {own} reports in the project's own code")
