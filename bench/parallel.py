#!/usr/bin/env python3
"""Times full builds with -j N: this make (build/bin/make, or OURS=path)
against GNU make (/usr/bin/make) and bmake, each with -j N for N = 1, 2, 4, 8
(JOBS="1 2 4 8"), on two projects compiled with the system's cc:

- gen200: 200 generated C files and a link, one explicit rule each;
- example: the bundled example project (examples/project), as it stands.

Before each build the objects and the program are removed, so every build
compiles everything. The contenders take turns round by round, in an order
that rotates, so that the machine's noise falls on all of them alike. The
table gives each median wall time, the ratio of ours to each peer (median
of the ratios within a round), and our speed-up over our own -j 1.

Usage: bench/parallel.py [OUT_DIR]   (after building; ROUNDS, EXAMPLE_ROUNDS)"""

import os
import shutil
import statistics
import subprocess
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "bench", "out", "parallel")
rounds = int(os.environ.get("ROUNDS", "5"))
example_rounds = int(os.environ.get("EXAMPLE_ROUNDS", "15"))
jobs = [int(n) for n in os.environ.get("JOBS", "1 2 4 8").split()]
ours = os.environ.get("OURS", os.path.join(root, "build", "bin", "make"))
MAKES = [("ours", [ours]), ("gnu", ["/usr/bin/make"]), ("bmake", ["bmake"])]
env = {"PATH": "/usr/bin:/bin", "HOME": "/tmp", "LANG": "C"}

SOURCE = """/* generated: some work for the compiler */
static unsigned mix{i}(unsigned x) {{
    for (int r = 0; r < 8; ++r) x = (x ^ (x >> 7)) * 2654435761u + {i}u;
    return x;
}}
struct pair{i} {{ unsigned a, b; }};
static struct pair{i} step{i}(struct pair{i} p) {{
    p.a = mix{i}(p.a + p.b);
    p.b = mix{i}(p.b ^ p.a);
    return p;
}}
unsigned f{i}(unsigned seed) {{
    struct pair{i} p = {{seed, seed * 3u}};
    for (int n = 0; n < 16; ++n) p = step{i}(p);
    switch (p.a % 5) {{
    case 0: return p.a;
    case 1: return p.b;
    case 2: return p.a ^ p.b;
    case 3: return p.a + p.b;
    default: return mix{i}(p.a);
    }}
}}
"""


def generate_200(directory):
    os.makedirs(directory, exist_ok=True)
    names = [f"f{i:03d}" for i in range(1, 201)]
    rules = ["prog: " + " ".join(n + ".o" for n in names),
             "\tcc -o prog " + " ".join(n + ".o" for n in names)]
    main = ["#include <stdio.h>"] + [f"unsigned f{i}(unsigned);" for i in range(1, 201)]
    main.append("int main(void) { unsigned s = 1;")
    main += [f"  s = f{i}(s);" for i in range(1, 201)]
    main.append('  printf("%u\\n", s); return 0; }')
    with open(os.path.join(directory, "main.c"), "w") as f:
        f.write("\n".join(main) + "\n")
    rules[0] += " main.o"
    rules[1] += " main.o"
    for n in names + ["main"]:
        if n != "main":
            with open(os.path.join(directory, n + ".c"), "w") as f:
                f.write(SOURCE.format(i=int(n[1:])))
        rules += [f"{n}.o: {n}.c", f"\tcc -O2 -c {n}.c -o {n}.o"]
    with open(os.path.join(directory, "makefile"), "w") as f:
        f.write("\n".join(rules) + "\n")
    date_back(directory)


def copy_example(directory):
    os.makedirs(directory, exist_ok=True)
    here = os.path.join(root, "examples", "project")
    for name in os.listdir(here):
        if name == "makefile" or name.endswith((".c", ".h")):
            shutil.copy(os.path.join(here, name), directory)
    date_back(directory)


def date_back(directory):
    # Sources well in the past: this make's stamps have two-second steps.
    past = time.time() - 3600
    for name in os.listdir(directory):
        os.utime(os.path.join(directory, name), (past, past))


def clean(directory):
    for name in os.listdir(directory):
        if name.endswith(".o") or name in ("prog", "wcount"):
            os.remove(os.path.join(directory, name))


def build_once(command, directory):
    clean(directory)
    start = time.perf_counter()
    done = subprocess.run(command, cwd=directory, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} in {directory}: status {done.returncode}\n"
                 + done.stderr.decode(errors="replace"))
    return elapsed


def measure(title, directory, count):
    print(f"\n{title}: {count} rounds, {load()}")
    print(f"{'-j':>3} {'ours s':>8} {'gnu s':>8} {'bmake s':>8} {'ours/gnu':>9} {'ours/bmake':>11} {'speed-up':>9}")
    base = None
    for n in jobs:
        times = {name: [] for name, _ in MAKES}
        for r in range(count):
            order = MAKES[r % len(MAKES):] + MAKES[:r % len(MAKES)]
            for name, command in order:
                times[name].append(build_once(command + [f"-j{n}", "-f", "makefile"], directory))
        med = {name: statistics.median(t) for name, t in times.items()}
        ratio = {peer: statistics.median(o / p for o, p in zip(times["ours"], times[peer])) for peer in ("gnu", "bmake")}
        if base is None:
            base = med["ours"]
        print(f"{n:>3} {med['ours']:8.3f} {med['gnu']:8.3f} {med['bmake']:8.3f} {ratio['gnu']:9.2f} "
              f"{ratio['bmake']:11.2f} {base / med['ours']:9.2f}")


def load():
    return "load %.2f %.2f %.2f" % os.getloadavg()


def main():
    if not os.access(ours, os.X_OK):
        sys.exit(f"bench: {ours} is missing; build the project first")
    if shutil.which("bmake") is None:
        sys.exit("bench: bmake is missing (apt-get install bmake)")
    shutil.rmtree(out, ignore_errors=True)
    generate_200(os.path.join(out, "gen200"))
    copy_example(os.path.join(out, "example"))
    print(f"{os.cpu_count()} processors; ours: {ours}")
    measure("200 C files and a link", os.path.join(out, "gen200"), rounds)
    measure("the example project (2 C files and a link)", os.path.join(out, "example"), example_rounds)


if __name__ == "__main__":
    main()
