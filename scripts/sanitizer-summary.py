#!/usr/bin/env python3
"""Sums up the sanitizer reports in a folder of logs (one file per process, as log_path writes them).

    scripts/sanitizer-summary.py LOGS ROOT BUILD thread|address
    scripts/sanitizer-summary.py --self-test

A stack is the project's when the project's own instrumented code made what it reports: past the
sanitizer's own frames (its interceptors: memcpy, free, pthread_*), the frames down to a source line of
ROOT/src or ROOT/tests all lie in the project's programs (functions of Qt's or the standard library's
headers inlined there included), none in Qt, libpq or the system. A project function further down,
under a frame of an uninstrumented library, only called what made the access: the library may have
synchronised it in a way the sanitizer does not see.

ThreadSanitizer: a report is the project's only when every access it names (both sides of a race, each
lock of a lock-order cycle) is the project's. AddressSanitizer: when the faulty access (or a leak's
allocation) has a frame of src/ or tests/ near its top. The stacks of a block's allocation, of a thread's
start or of a mutex's creation only say where things came from.

A frame of the project's programs without a file and line (a build without line tables) leaves the
report's place unknown: the summary says it cannot tell and ends with status 1 rather than count it as
elsewhere. Sources are named relative to the BUILD folder.
"""
import collections
import glob
import os
import re
import sys

START = re.compile(r"^(?:==\d+==)?(?:WARNING|ERROR): (?:ThreadSanitizer|AddressSanitizer|LeakSanitizer): "
                   r"([a-z-]+(?: [a-z-]+)*)")
LEAK = re.compile(r"^(Direct|Indirect) leak of")
FRAME = re.compile(r"^\s+#(\d+) ")
LOCATION = re.compile(r" ((?:/|\.\./)[^ :()]+):(\d+)")
MODULE = re.compile(r"\(([^()\s]+)\+0x[0-9a-fA-F]+\)\s*$")
# The stacks of what was done (the rest say where a block, thread or mutex came from).
ACCESS_HEADER = re.compile(r"(?:read|write) of size|leak of|acquired here|previously acquired", re.I)
LOST = "[failed to restore the stack]"
# The sanitizers' run-time libraries: their frames are interceptors standing for the caller below.
RUNTIME = re.compile(r"^lib(?:tsan|asan|lsan|ubsan)\.so")


# The sanitizer's own complaints outside any report (a suppression it cannot use, a failure to start).
ERROR = re.compile(r"^==\d+==(?:ThreadSanitizer|AddressSanitizer|LeakSanitizer)(?::| failed| CHECK)")


def parse(lines, build, errors=None):
    """The reports in one log: kind, stacks (each with whether it is an access, and its frames as
    (location or "", module or "")) and the sanitizer's one-line summary. Complaints of the sanitizer's
    outside reports go to errors."""
    reports = []
    cur, header, first = None, "", False
    for line in lines:
        if cur is None and errors is not None and ERROR.match(line) and not START.match(line):
            errors.append(line.strip())
        m = START.match(line)
        if m or LEAK.match(line):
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
        f = FRAME.match(line)
        if not f:
            if LOST in line:
                cur["stacks"].append({"access": first or bool(ACCESS_HEADER.search(header)), "frames": [],
                                      "lost": True})
                first = False
            elif line.strip():
                header = line
            continue
        if f.group(1) == "0":
            cur["stacks"].append({"access": first or bool(ACCESS_HEADER.search(header)), "frames": [],
                                  "lost": False})
            first = False
        w = LOCATION.search(line)
        loc = os.path.normpath(os.path.join(build, w.group(1))) + ":" + w.group(2) if w else ""
        mod = MODULE.search(line)
        cur["stacks"][-1]["frames"].append((loc, mod.group(1) if mod else ""))
    return reports


class Classifier:
    """Whose code made what a report names. own_modules: the file names of the project's programs."""

    def __init__(self, root, own_modules):
        self.root = os.path.realpath(root)
        self.own_dirs = (os.path.join(self.root, "src") + "/", os.path.join(self.root, "tests") + "/")
        self.own_modules = set(own_modules)

    def own_line(self, loc):
        return loc.startswith(self.own_dirs)

    def stack_maker(self, stack):
        """("project", the project's line that made it), ("library", the nearest project line below, if
        any), ("unknown", "") for a project's frame without a line, or ("lost", "")."""
        if stack["lost"]:
            return "lost", ""
        frames = stack["frames"]
        i = 0
        while i < len(frames) and RUNTIME.match(frames[i][1]):
            i += 1
        nearest = next((loc for loc, _ in frames if self.own_line(loc)), "")
        if i == len(frames) or frames[i][1] not in self.own_modules:
            return "library", nearest
        for loc, mod in frames[i:]:
            if mod not in self.own_modules:
                break
            if self.own_line(loc):
                return "project", loc
            if not loc:
                # Inlined headers carry their lines too: a frame of the project's program without one
                # was built without line tables.
                return "unknown", ""
        return "library", nearest

    def near_top(self, stack):
        for loc, _ in stack["frames"][:4]:
            if self.own_line(loc):
                return loc
        return ""

    def classify(self, report, mode):
        """("project" | "elsewhere" | "unknown", [the places: one line of the project per access])."""
        access = [s for s in report["stacks"] if s["access"]]
        if mode == "address":
            if not access:
                return "elsewhere", []
            stack = access[0]
            loc = self.near_top(stack)
            if loc:
                return "project", [loc]
            if any(mod in self.own_modules and not l for l, mod in stack["frames"][:4]):
                return "unknown", []
            return "elsewhere", []
        makers = [self.stack_maker(s) for s in access]
        if any(m == "unknown" for m, _ in makers):
            return "unknown", []
        places = [loc for _, loc in makers if loc]
        if makers and all(m in ("project", "lost") for m, _ in makers) and any(m == "project" for m, _ in makers):
            return "project", places
        return "elsewhere", places

    def program(self, report):
        for stack in report["stacks"]:
            for _, mod in stack["frames"]:
                if mod in self.own_modules:
                    return mod
        return "?"


def own_modules_in(build):
    """The file names of the programs and libraries built in the BUILD folder."""
    found = set()
    for top, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d not in ("CMakeFiles", "sanitizer-logs") and not d.endswith("_autogen")]
        for name in files:
            path = os.path.join(top, name)
            if (name.endswith(".so") or ".so." in name or os.access(path, os.X_OK)) and not name.endswith(".sh"):
                found.add(name)
    return found


def summarise(reports, classifier, mode, logs, out, errors=()):
    """Prints the summary; returns (the project's reports, reports whose place cannot be told). errors:
    the sanitizer's complaints outside reports."""
    kind = {"thread": "ThreadSanitizer", "address": "AddressSanitizer"}[mode]
    counts = collections.Counter()
    sites = collections.defaultdict(collections.Counter)
    for r in reports:
        where, places = classifier.classify(r, mode)
        prog = classifier.program(r)
        counts[(prog, where, r["what"])] += 1
        rel = [p[len(classifier.root) + 1:] for p in places]
        site = " + ".join(sorted(set(rel))) if rel else r["summary"][:160]
        if any(s["lost"] for s in r["stacks"] if s["access"]):
            site += " (the other access's stack was not kept)"
        sites[(prog, where, r["what"])][site] += 1

    print(f"\n{kind} summary ({len(reports)} reports, in {logs}):", file=out)
    if not reports:
        print("  nothing reported", file=out)
    for prog in sorted({k[0] for k in counts}):
        mine = {k: n for k, n in counts.items() if k[0] == prog}
        by = collections.Counter()
        for (_, where, _), n in mine.items():
            by[where] += n
        print(f"  {prog}: {sum(mine.values())} reports: {by['project']} the project's, {by['elsewhere']} elsewhere"
              + (f", {by['unknown']} cannot tell" if by["unknown"] else ""), file=out)
        for (_, where, what), n in sorted(mine.items()):
            places = sites[(prog, where, what)]
            print(f"    {where:9} {what}: {n} reports at {len(places)} places", file=out)
            if where == "elsewhere" and mode == "thread":
                # The project's callers nearest the accesses, for whoever looks at what is left.
                for site, k in places.most_common(8):
                    print(f"        {k:4} {site}", file=out)
                if len(places) > 8:
                    print(f"             ... and {len(places) - 8} more", file=out)
            elif where != "elsewhere":
                for site, k in sorted(places.items()):
                    print(f"        {k:4} {site}", file=out)
    own = sum(n for (_, where, _), n in counts.items() if where == "project")
    unknown = sum(n for (_, where, _), n in counts.items() if where == "unknown")
    if errors:
        # A program the sanitizer stopped reported nothing more: its 0 says nothing.
        print(f"WARNING: the sanitizer failed {len(errors)} times outside reports, e.g.: {errors[0]}", file=out)
    if unknown:
        print(f"WARNING: {unknown} reports have frames of the project's programs without a file and line (built "
              "without line tables?): whose code made them cannot be told.", file=out)
    if unknown or errors:
        print(f"{kind}: cannot tell how many reports are in the project's own code ({own} at least)", file=out)
    else:
        print(f"{kind}: {own} reports in the project's own code", file=out)
    return own, unknown


# Excerpts of real reports (addresses and ids shortened) for --self-test.
SELF_TEST_ROOT = "/r"
SELF_TEST_BUILD = "/r/build-tsan"
SELF_TEST_MODULES = {"test_data", "test_shell"}
SELF_TEST_LOGS = {
    # Both sides of the race are made by the project's code (one through an inlined Qt header).
    "own-race": """\
==================
WARNING: ThreadSanitizer: data race (pid=101)
  Write of size 8 at 0x7b0c00001230 by thread T3:
    #0 QHash<QString, int>::insert(QString const&, int const&) /usr/include/x86_64-linux-gnu/qt6/QtCore/qhash.h:1200 (test_data+0x1a2b3c)
    #1 CListCopy::note(QString const&) ../src/data/lists/CListCopy.cpp:88 (test_data+0x1a2c00)
    #2 <null> <null> (libQt6Core.so.6+0x1d3e4f)

  Previous read of size 8 at 0x7b0c00001230 by main thread (mutexes: write M5):
    #0 CListCopy::rows() const ../src/data/lists/CListCopy.cpp:120 (test_data+0x1a2d00)
    #1 ListCopyTest_Copies_Test::TestBody() ../tests/data/ListCopyTest.cpp:40 (test_data+0x0a0b0c)

  Location is heap block of size 48 at 0x7b0c00001200 allocated by main thread:
    #0 operator new(unsigned long) ../../../../src/libsanitizer/tsan/tsan_new_delete.cpp:64 (libtsan.so.2+0x9a6a2)
    #1 <null> <null> (libQt6Core.so.6+0x123456)

  Thread T3 'QThread' (tid=204, running) created by main thread at:
    #0 pthread_create ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:1022 (libtsan.so.2+0x5ac1a)
    #1 <null> <null> (libQt6Core.so.6+0x1d2b1c)

SUMMARY: ThreadSanitizer: data race /usr/include/x86_64-linux-gnu/qt6/QtCore/qhash.h:1200 in QHash<QString, int>::insert(QString const&, int const&)
==================
""",
    # One side is a copy inside Qt (a queued call's arguments) that the project only called: Qt's own
    # locking, which the sanitizer does not see, ordered it.
    "caller-under-qt": """\
==================
WARNING: ThreadSanitizer: data race (pid=102)
  Read of size 8 at 0x7b1000002340 by main thread:
    #0 memcpy ../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:827 (libtsan.so.2+0x6243e)
    #1 <null> <null> (libQt6Core.so.6+0x2f1a2b)
    #2 CServerPoller::onAnswer(QString const&) ../src/shell/connection/CServerPoller.cpp:77 (test_shell+0x3c4d5e)

  Previous write of size 8 at 0x7b1000002340 by thread T7:
    #0 CServerPoller::poll() ../src/shell/connection/CServerPoller.cpp:51 (test_shell+0x3c4a00)
    #1 <null> <null> (libQt6Core.so.6+0x1d3e4f)

  Thread T7 'Thread (pooled)' (tid=310, running) created by main thread at:
    #0 pthread_create ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:1022 (libtsan.so.2+0x5ac1a)
    #1 <null> <null> (libQt6Core.so.6+0x1d2b1c)

SUMMARY: ThreadSanitizer: data race (libQt6Core.so.6+0x2f1a2b)
==================
""",
    # A build without line tables: the project's frames carry no file and line.
    "no-lines": """\
==================
WARNING: ThreadSanitizer: data race (pid=103)
  Write of size 4 at 0x7b0400000010 by thread T2:
    #0 CReadStop::stop() <null> (test_data+0x1b2c3d)
    #1 <null> <null> (libQt6Core.so.6+0x1d3e4f)

  Previous read of size 4 at 0x7b0400000010 by main thread:
    #0 CReadStop::stopped() const <null> (test_data+0x1b2d00)
    #1 ReadStopTest_Stops_Test::TestBody() <null> (test_data+0x0a1b2c)

SUMMARY: ThreadSanitizer: data race (test_data+0x1b2c3d) in CReadStop::stop()
==================
""",
}


def self_test():
    import io
    classifier = Classifier(SELF_TEST_ROOT, SELF_TEST_MODULES)
    failures = []

    def check(what, got, want):
        if got != want:
            failures.append(f"{what}: {got!r}, expected {want!r}")

    expected = {
        "own-race": ("project", ["/r/src/data/lists/CListCopy.cpp:88", "/r/src/data/lists/CListCopy.cpp:120"]),
        "caller-under-qt": ("elsewhere", ["/r/src/shell/connection/CServerPoller.cpp:77",
                                          "/r/src/shell/connection/CServerPoller.cpp:51"]),
        "no-lines": ("unknown", []),
    }
    everything = []
    for name, text in SELF_TEST_LOGS.items():
        reports = parse(text.splitlines(keepends=True), SELF_TEST_BUILD)
        check(f"{name}: reports", len(reports), 1)
        if len(reports) != 1:
            continue
        check(f"{name}: kind", reports[0]["what"], "data race")
        check(f"{name}: access stacks", sum(s["access"] for s in reports[0]["stacks"]), 2)
        check(f"{name}: class", classifier.classify(reports[0], "thread"), expected[name])
        everything += reports
    out = io.StringIO()
    own, unknown = summarise(everything, classifier, "thread", "(self-test)", out)
    check("project's reports", own, 1)
    check("reports that cannot be told", unknown, 1)
    check("last line", out.getvalue().splitlines()[-1],
          "ThreadSanitizer: cannot tell how many reports are in the project's own code (1 at least)")
    for f in failures:
        print("FAIL " + f)
    print(f"sanitizer-summary self-test: {'failed' if failures else 'passed'}")
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 5 or argv[4] not in ("thread", "address"):
        print(__doc__, file=sys.stderr)
        return 2
    logs, root, build, mode = argv[1], argv[2], argv[3], argv[4]
    classifier = Classifier(root, own_modules_in(build))
    reports, errors = [], []
    for path in sorted(glob.glob(os.path.join(logs, "*"))):
        with open(path, errors="replace") as log:
            reports += parse(log, build, errors)
    _, unknown = summarise(reports, classifier, mode, logs, sys.stdout, errors)
    return 1 if unknown or errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
