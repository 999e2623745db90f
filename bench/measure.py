#!/usr/bin/env python3
"""Times this make (build/bin/make, or OURS=path) against GNU make and bmake,
each as installed and with -r, and against the limit of each case (the least
work a make can do there: bench/limit.c), on the generated projects.

The contenders take turns round by round, in an order that rotates, so that
the machine's noise falls on all of them alike. Each case prints the median
wall time and the max RSS of every contender and the machine's load;
ratios are taken within a round and their median is shown. The end is the
summary table of ratios."""

import os
import statistics
import subprocess
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "bench", "out")
rounds = int(os.environ.get("ROUNDS", "21"))
full_rounds = int(os.environ.get("FULL_ROUNDS", "11"))
bin_dir = os.path.join(out, "bin")
limit = os.path.join(bin_dir, "limit")
tool = os.path.join(bin_dir, "tool")

ours = os.environ.get("OURS", os.path.join(root, "build", "bin", "make"))
MAKES = [
    ("ours", [ours, "-f", "makefile"]),
    ("gnu", ["/usr/bin/make", "-f", "makefile"]),
    ("gnu -r", ["/usr/bin/make", "-r", "-f", "makefile"]),
    ("bmake", ["bmake", "-f", "makefile"]),
    ("bmake -r", ["bmake", "-r", "-f", "makefile"]),
]
# Another build of this make, timed in the same rounds (OTHER=path).
if os.environ.get("OTHER"):
    MAKES.append(("other", [os.environ["OTHER"], "-f", "makefile"]))

# (title, project, rounds, the limit's command or None). The summary's cases
# come first; CASES=all adds the others.
CASES = [
    ("full build, 400 sources", "full400", full_rounds, [limit, "exec", "401", tool, "x"]),
    ("2,000 commands (8 x 250)", "cmds2000", full_rounds, [limit, "exec", "2000", tool, "x", "0"]),
    ("null build, 400 sources", "null400", rounds, [limit, "scan"]),
    ("layered graph 30 x 30", "layers30", rounds, [limit, "graph"]),
    ("50,000 macro definitions", "macros", full_rounds, None),
]
MORE_CASES = [(f"null build, {n} sources", f"null{n}", rounds, [limit, "scan"]) for n in (50, 100, 200)]
MORE_CASES += [("full build, 100 sources", "full100", full_rounds, [limit, "exec", "101", tool, "x"]),
               ("layered graph 20 x 20", "layers", rounds, [limit, "graph"]),
               ("chain of 400", "chain", rounds, [limit, "graph"]),
               ("full build, 400 sources, its directory just changed", "fresh400", full_rounds,
                [limit, "exec", "401", tool, "x"])]
# Projects whose directory is given a new modification time before every
# run, as an editor or a clean leaves it: a make cannot trust what it read
# of a directory changed within its clock's resolution.
FRESH = {"fresh400"}
if os.environ.get("CASES") == "all":
    CASES += MORE_CASES
elif os.environ.get("CASES"):
    wanted = os.environ["CASES"].split(",")
    CASES = [c for c in CASES + MORE_CASES if c[1] in wanted]

env = {"PATH": bin_dir + ":/usr/bin:/bin", "HOME": "/tmp", "LANG": "C"}


def run_once(command, directory, stdout=subprocess.DEVNULL):
    start = time.perf_counter()
    done = subprocess.run(command, cwd=directory, env=env, stdout=stdout, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} in {directory}: status {done.returncode}\n"
                 + done.stderr.decode(errors="replace"))
    return elapsed, done.stdout


def max_rss(command, directory):
    """In KB, through the limit program: a child of this process would count
    this process's own RSS, which it has until it starts the command."""
    return int(run_once([limit, "rss"] + command, directory, subprocess.PIPE)[1])


def load():
    return "load %.2f %.2f %.2f" % os.getloadavg()


def measure(title, project, count, limit_command):
    directory = os.path.join(out, "projects", project)
    contenders = list(MAKES)
    if limit_command:
        contenders.append(("limit", limit_command))
    names = [name for name, _ in contenders]
    times = {name: [] for name in names}
    before = load()
    # A first run each, not timed, measures the memory.
    rss = {name: max_rss(command, directory) for name, command in contenders}
    for r in range(count):
        for k in range(len(contenders)):
            name, command = contenders[(r + k) % len(contenders)]
            if project in FRESH:
                os.utime(directory)
            times[name].append(run_once(command, directory)[0])
    print(f"\n{title} ({count} rounds; {before}; after: {load()})")
    print(f"  {'':10}{'median ms':>11}{'max RSS KB':>12}")
    for name in names:
        print(f"  {name:10}{statistics.median(times[name]) * 1000:11.2f}{rss[name]:12d}")
    ratios = {}
    for mine in ("ours", "other"):
        if mine not in names:
            continue
        for peer in names:
            if peer in ("ours", "other"):
                continue
            ratios[(mine, peer)] = statistics.median(
                a / b for a, b in zip(times[mine], times[peer]))
        print(f"  {mine} / " + ", ".join(
            f"{peer} {ratios[(mine, peer)]:.2f}" for peer in names if (mine, peer) in ratios), flush=True)
    return ratios


def main():
    print(f"bench: {len(os.sched_getaffinity(0))} processors, {load()}")
    summary = [(title, measure(title, project, count, limit_command))
               for title, project, count, limit_command in CASES]
    for mine in ("ours", "other"):
        if not any((mine, "gnu -r") in r for _, r in summary):
            continue
        print(f"\n| case ({mine}) | / GNU make -r | / bmake -r | / limit |")
        print("|---|---|---|---|")
        for title, r in summary:
            cells = [f"{r[(mine, p)]:.2f}" if (mine, p) in r else "-" for p in ("gnu -r", "bmake -r", "limit")]
            print(f"| {title} | " + " | ".join(cells) + " |")
        print(flush=True)


if __name__ == "__main__":
    main()
