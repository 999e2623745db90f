#!/usr/bin/env python3
"""Times this make (build/bin/make, or OURS=path) against GNU make (as installed and with -r) and bmake on
the generated projects. The makes take turns round by round, in an order
that rotates, so that the machine's noise falls on all of them alike; the
table shows median wall times and their ratios."""

import os
import statistics
import subprocess
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "bench", "out")
rounds = int(os.environ.get("ROUNDS", "21"))
full_rounds = int(os.environ.get("FULL_ROUNDS", "11"))

ours = os.environ.get("OURS", os.path.join(root, "build", "bin", "make"))
MAKES = [
    ("ours", [ours, "-f", "makefile"]),
    ("gnu", ["/usr/bin/make", "-f", "makefile"]),
    ("gnu -r", ["/usr/bin/make", "-r", "-f", "makefile"]),
    ("bmake", ["bmake", "-f", "makefile"]),
]
# Another build of this make, timed in the same rounds (OTHER=path).
if os.environ.get("OTHER"):
    MAKES.append(("other", [os.environ["OTHER"], "-f", "makefile"]))
CASES = [(f"null build, {n} sources", f"null{n}", rounds) for n in (50, 100, 200, 400)]
CASES += [(f"full build, {n} commands", f"full{n}", full_rounds) for n in (100, 400)]
CASES += [("layered graph 20x20", "layers", rounds), ("chain of 400", "chain", rounds)]

env = {"PATH": os.path.join(out, "bin") + ":/usr/bin:/bin", "HOME": "/tmp", "LANG": "C"}


def run_once(command, directory):
    start = time.perf_counter()
    done = subprocess.run(command, cwd=directory, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} in {directory}: status {done.returncode}\n"
                 + done.stderr.decode(errors="replace"))
    return elapsed


def main():
    names = [name for name, _ in MAKES]
    mine = [n for n in ("ours", "other") if n in names]
    print(f"{'case':28}" + "".join(f"{n + ' ms':>11}" for n in names)
          + "".join(f"{n + ' /gnu':>12}{'/gnu -r':>9}{'/bmake':>8}" for n in mine))
    for title, project, count in CASES:
        directory = os.path.join(out, "projects", project)
        times = {name: [] for name in names}
        for name, command in MAKES:  # a first run each, not counted
            run_once(command, directory)
        for r in range(count):
            for k in range(len(MAKES)):
                name, command = MAKES[(r + k) % len(MAKES)]
                times[name].append(run_once(command, directory))
        median = {name: statistics.median(times[name]) * 1000 for name in names}
        ratios = ""
        for n in mine:
            r = [median[n] / median[peer] for peer in ("gnu", "gnu -r", "bmake")]
            ratios += f"{r[0]:12.2f}{r[1]:9.2f}{r[2]:8.2f}"
        print(f"{title:28}" + "".join(f"{median[n]:11.2f}" for n in names) + ratios, flush=True)


if __name__ == "__main__":
    main()
