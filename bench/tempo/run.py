#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs Pendrel's tempo estimate, aubio's and essentia.js's on the tempo set and prints their scores.

Each tool gets the same files and is scored the same way against the tempo the song was written at:
- exact: the whole-number tempo it shows is the true tempo rounded (either neighbour for a tempo on .5);
- within 4 %: its tempo lies within 4 % of the true one;
- within 4 % allowing ×2, ×½, ×3, ×⅓: within 4 % of the true tempo or of one of those multiples;
- CPU seconds per minute of audio: the user and system time of the tool's processes and their children
  (decoders included), over the length of the set.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import outside  # noqa: E402
import render  # noqa: E402

OCTAVES = (1, 2, 0.5, 3, 1 / 3)
TOLERANCE = 0.04


def runMeasured(cmd, cwd=None):
    """Runs cmd to its end and returns (exit status, stdout, stderr, CPU seconds of it and its children)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(cmd, stdout=out, stderr=err, stdin=subprocess.DEVNULL, cwd=cwd)
        # wait4's figures include the children the process waited for: sox under node, for one
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return (proc.returncode, out.read().decode(errors="replace"), err.read().decode(errors="replace"),
                usage.ru_utime + usage.ru_stime)


def jsonObjects(text):
    """The JSON objects in text, whether it holds one a line, one array, or several side by side."""
    decoder = json.JSONDecoder()
    found, i = [], 0
    while True:
        while i < len(text) and text[i] in " \t\r\n,":
            i += 1
        if i >= len(text):
            return found
        try:
            value, i = decoder.raw_decode(text, i)
        except json.JSONDecodeError:
            i = text.find("\n", i)
            if i < 0:
                return found
            continue
        found += [v for v in (value if isinstance(value, list) else [value]) if isinstance(v, dict)]


def byFile(objects, files):
    """Matches result objects to the files by their "file" field: full path, else the name alone."""
    results = {}
    names = {f.name: f for f in files}
    for obj in objects:
        named = str(obj.get("file", ""))
        path = Path(os.path.realpath(named)) if named else None
        if path in files:
            results[path] = obj
        elif Path(named).name in names:
            results[names[Path(named).name]] = obj
    return results


class Tool:
    def __init__(self, name):
        self.name = name
        self.estimates = {}  # file -> (bpm, rounded) or None
        self.cpu = 0.0
        self.startup = 0.0  # the part of cpu that starting the tool again for each file takes
        self.note = ""


def runPendrel(calc, files):
    tool = Tool("Pendrel")
    if not calc or not os.access(calc, os.X_OK):
        tool.note = f"{calc} not found"
        return tool
    probe = subprocess.run([calc, "tempo", "--help"], capture_output=True, text=True)
    if probe.returncode != 0:
        tool.note = f"{Path(calc).name} has no `tempo` command yet"
        return tool
    status, out, err, tool.cpu = runMeasured([calc, "tempo", "--json", *map(str, files)])
    results = byFile(jsonObjects(out), files)
    for f in files:
        r = results.get(f)
        if r is None or "error" in r or not isinstance(r.get("bpm"), (int, float)):
            tool.estimates[f] = None
            continue
        rounded = r.get("rounded")
        tool.estimates[f] = (float(r["bpm"]), int(rounded) if isinstance(rounded, (int, float)) else None)
    # 2 and 3 tell that some file was unreadable or had no steady beat: the table shows those
    if status not in (0, 2, 3) or not results:
        tool.note = f"exit status {status}: {err.strip().splitlines()[-1] if err.strip() else ''}"
    return tool


def runAubio(files):
    tool = Tool("aubio")
    if shutil.which("aubio") is None:
        tool.note = "aubio not found (aubio-tools)"
        return tool
    # one process a file, as the command takes one: its start-up is counted with the rest
    for f in files:
        status, out, _err, cpu = runMeasured(["aubio", "tempo", "-i", str(f)])
        tool.cpu += cpu
        m = re.search(r"([0-9.]+) bpm", out)
        tool.estimates[f] = (float(m.group(1)), None) if status == 0 and m else None
    # what starting Python and numpy costs each file, told apart from the listening itself
    with tempfile.TemporaryDirectory() as tmp:
        second = Path(tmp) / "second.wav"
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", str(second), "trim", "0", "1"], check=True)
        startups = sorted(runMeasured(["aubio", "tempo", "-i", str(second)])[3] for _ in range(3))
    tool.startup = startups[1] * len(files)
    return tool


def ensureNodeModules():
    """npm ci, when node_modules does not hold what package-lock.json pins."""
    lock = HERE / "package-lock.json"
    mark = HERE / "node_modules" / ".pendrel-lock"
    if mark.exists() and mark.read_bytes() == lock.read_bytes():
        return True
    if shutil.which("npm") is None:
        return False
    run = subprocess.run(["npm", "ci", "--no-audit", "--no-fund"], cwd=HERE, capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stderr, file=sys.stderr)
        return False
    mark.write_bytes(lock.read_bytes())
    return True


def runEssentia(files):
    tool = Tool("essentia.js")
    if shutil.which("node") is None or not ensureNodeModules():
        tool.note = "node or the essentia.js package is missing (npm ci failed?)"
        return tool
    status, out, err, tool.cpu = runMeasured(["node", str(HERE / "essentia-tempo.js"), *map(str, files)])
    results = byFile(jsonObjects(out), files)
    for f in files:
        r = results.get(f)
        tool.estimates[f] = (float(r["bpm"]), None) if r and isinstance(r.get("bpm"), (int, float)) else None
    if status != 0:
        tool.note = f"exit status {status}: {err.strip().splitlines()[-1] if err.strip() else ''}"
    return tool


def shown(estimate):
    """The whole-number tempo a tool shows: its own rounding where it gives one."""
    bpm, rounded = estimate
    return rounded if rounded is not None else int(bpm + 0.5)


def exact(estimate, true):
    return abs(shown(estimate) - true) <= 0.5 + 1e-9


def within(bpm, target):
    return abs(bpm - target) <= TOLERANCE * target


def octaveOk(estimate, true):
    return any(within(estimate[0], true * k) for k in OCTAVES)


def share(count, total):
    return f"{100 * count / total:.0f} % ({count}/{total})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pendrel", default="build/src/cli/pendrel-calc", help="the pendrel-calc to run")
    parser.add_argument("--set", dest="folder", type=Path, default=Path("build/evalset"),
                        help="the tempo set's folder: rendered there when missing or out of date")
    parser.add_argument("--outside", action="store_true",
                        help="the set is the songs written by others (outside.py), not the composed ones")
    parser.add_argument("--tools", default="pendrel,aubio,essentia", help="which tools to run")
    parser.add_argument("--no-details", action="store_true", help="leave out the table of every file")
    args = parser.parse_args()

    if not args.outside and (args.folder / "packages.tsv").exists():
        # render.py would empty the folder for the composed songs
        sys.exit(f"run.py: {args.folder} holds the songs written by others: add --outside")
    (outside if args.outside else render).ensure(args.folder)
    title = "Songs written by others" if args.outside else "Tempo set"
    rows = [line.rstrip("\n").split("\t") for line in (args.folder / "manifest.tsv").open()][1:]
    files = [Path(os.path.realpath(args.folder / r[0])) for r in rows]
    truth = {f: float(r[1]) for f, r in zip(files, rows)}
    style = {f: r[2] for f, r in zip(files, rows)}
    minutes = sum(float(r[4]) for r in rows) / 60

    wanted = args.tools.split(",")
    runners = [("pendrel", lambda: runPendrel(os.path.abspath(args.pendrel), files)),
               ("aubio", lambda: runAubio(files)), ("essentia", lambda: runEssentia(files))]
    tools = []
    for name, runner in runners:
        if name in wanted:
            # a minute or more each: say what is going on, away from the table
            print(f"{title.lower()}: running {name} on {len(files)} files", file=sys.stderr, flush=True)
            tools.append(runner())

    print(f"{title}: {len(files)} files, {minutes:.1f} minutes of audio ({args.folder})\n")
    print("| | " + " | ".join(t.name for t in tools) + " |")
    print("|---|" + "---:|" * len(tools))

    def line(label, cell):
        print(f"| {label} | " + " | ".join(cell(t) if t.estimates else "–" for t in tools) + " |")

    def count(t, test):
        hits = sum(1 for f in files if t.estimates.get(f) and test(t.estimates[f], truth[f]))
        return share(hits, len(files))

    line("rounded tempo exact", lambda t: count(t, exact))
    line("within 4 %", lambda t: count(t, lambda e, true: within(e[0], true)))
    line("within 4 %, ×2 ×½ ×3 ×⅓ allowed", lambda t: count(t, octaveOk))
    line("no estimate", lambda t: str(sum(1 for f in files if t.estimates.get(f) is None)))
    line("CPU s per minute of audio", lambda t: f"{t.cpu / minutes:.2f}")
    for t in tools:
        if t.note:
            print(f"\n{t.name}: {t.note}")
        if t.startup:
            print(f"\n{t.name} is started once a file: {t.startup / minutes:.2f} of its "
                  f"{t.cpu / minutes:.2f} CPU s per minute of audio is its start-up "
                  "(timed on a second of silence)")

    if not args.no_details:
        print("\n| file | true | style | " + " | ".join(t.name for t in tools if t.estimates) + " |")
        print("|---|---:|---|" + "---:|" * sum(1 for t in tools if t.estimates))
        for f in files:
            cells = []
            for t in tools:
                if not t.estimates:
                    continue
                e = t.estimates.get(f)
                if e is None:
                    cells.append("–")
                    continue
                mark = "=" if exact(e, truth[f]) else "~" if within(e[0], truth[f]) else \
                    "×" if octaveOk(e, truth[f]) else "✗"
                cells.append(f"{e[0]:.2f} {mark}")
            print(f"| {f.name} | {truth[f]:g} | {style[f]} | " + " | ".join(cells) + " |")
        print("\n= exact, ~ within 4 %, × within 4 % of a multiple, ✗ wrong")
    return 0


if __name__ == "__main__":
    sys.exit(main())
