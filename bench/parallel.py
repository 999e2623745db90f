#!/usr/bin/env python3
"""Times full builds with -j N: this make (build/bin/make, or OURS=path)
against GNU make (/usr/bin/make), bmake and, where the project has a
build.ninja for the same graph, ninja, each with -j N for N = 1, 2, 4, 8
(JOBS="1 2 4 8"), on these projects (PROJECTS=name,... picks some):

- gen200: 200 generated C files and a link, one explicit rule each,
  compiled with the system's cc;
- example: the bundled example project (examples/project), as it stands;
- two8: 8 targets of two commands each, as the built-in .c.obj rule gives
  them: a compile that takes 0.3 s, then a conversion that takes no time
  (bench tools, no compiler);
- two200: 200 such targets, the compile taking 20 ms.

Before each build the outputs are removed, so every build makes
everything. The contenders take turns round by round, in an order that
rotates, so that the machine's noise falls on all of them alike. The table
gives each median wall time, the ratio of ours to each peer (median of the
ratios within a round), and our speed-up over our own -j 1.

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
MAKES = [("ours", [ours, "-f", "makefile"]), ("gnu", ["/usr/bin/make", "-f", "makefile"]),
         ("bmake", ["bmake", "-f", "makefile"]), ("ninja", ["ninja"])]
wanted = os.environ.get("PROJECTS", "gen200,example,two8,two200").split(",")
bin_dir = os.path.join(out, "bin")
env = {"PATH": bin_dir + ":/usr/bin:/bin", "HOME": "/tmp", "LANG": "C"}

# The bench's tool: `work MS [FILE]` takes MS milliseconds and creates FILE.
WORK = """#include <stdio.h>
#include <stdlib.h>
#include <time.h>
int main(int argc, char **argv) {
    long ms = argc > 1 ? atol(argv[1]) : 0;
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
    if (argc > 2) { FILE *f = fopen(argv[2], "w"); if (f) fclose(f); }
    return 0;
}
"""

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


def generate_two(directory, count, compile_ms):
    """count targets m1.obj ... of two commands each, as the built-in .c.obj
    rule gives them, in a makefile and in a build.ninja of the same graph."""
    os.makedirs(directory, exist_ok=True)
    stems = [f"m{i}" for i in range(1, count + 1)]
    rules = ["all: " + " ".join(s + ".obj" for s in stems)]
    ninja = ["rule two", f"  command = work {compile_ms} $stem.o && work 0 $out", ""]
    for stem in stems:
        with open(os.path.join(directory, stem + ".c"), "w") as f:
            f.write("")
        rules += [f"{stem}.obj: {stem}.c", f"\twork {compile_ms} {stem}.o", f"\twork 0 {stem}.obj"]
        ninja += [f"build {stem}.obj: two {stem}.c", f"  stem = {stem}"]
    ninja += ["build all: phony " + " ".join(s + ".obj" for s in stems), "default all"]
    with open(os.path.join(directory, "makefile"), "w") as f:
        f.write("\n".join(rules) + "\n")
    with open(os.path.join(directory, "build.ninja"), "w") as f:
        f.write("\n".join(ninja) + "\n")
    date_back(directory)


def date_back(directory):
    # Sources well in the past: this make's stamps have two-second steps.
    past = time.time() - 3600
    for name in os.listdir(directory):
        os.utime(os.path.join(directory, name), (past, past))


def clean(directory):
    for name in os.listdir(directory):
        if name.endswith((".o", ".obj")) or name in ("prog", "wcount", ".ninja_log", ".ninja_deps"):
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
    makes = [(name, command) for name, command in MAKES
             if name != "ninja" or os.path.exists(os.path.join(directory, "build.ninja"))]
    peers = [name for name, _ in makes if name != "ours"]
    print(f"\n{title}: {count} rounds, {load()}")
    print(f"{'-j':>3} " + " ".join(f"{name + ' s':>8}" for name, _ in makes) + " "
          + " ".join(f"{'ours/' + peer:>11}" for peer in peers) + f" {'speed-up':>9}")
    base = None
    for n in jobs:
        times = {name: [] for name, _ in makes}
        for r in range(count):
            order = makes[r % len(makes):] + makes[:r % len(makes)]
            for name, command in order:
                times[name].append(build_once(command + [f"-j{n}"], directory))
        med = {name: statistics.median(t) for name, t in times.items()}
        ratio = {peer: statistics.median(o / p for o, p in zip(times["ours"], times[peer])) for peer in peers}
        if base is None:
            base = med["ours"]
        print(f"{n:>3} " + " ".join(f"{med[name]:8.3f}" for name, _ in makes) + " "
              + " ".join(f"{ratio[peer]:11.2f}" for peer in peers) + f" {base / med['ours']:9.2f}", flush=True)


def load():
    return "load %.2f %.2f %.2f" % os.getloadavg()


def main():
    if not os.access(ours, os.X_OK):
        sys.exit(f"bench: {ours} is missing; build the project first")
    for tool in ("bmake", "ninja"):
        if shutil.which(tool) is None:
            sys.exit(f"bench: {tool} is missing (apt-get install {'ninja-build' if tool == 'ninja' else tool})")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(bin_dir)
    with open(os.path.join(bin_dir, "work.c"), "w") as f:
        f.write(WORK)
    subprocess.run(["cc", "-O2", "-o", os.path.join(bin_dir, "work"), os.path.join(bin_dir, "work.c")], check=True)
    projects = [
        ("gen200", "200 C files and a link", lambda d: generate_200(d), rounds),
        ("example", "the example project (2 C files and a link)", copy_example, example_rounds),
        ("two8", "8 targets of two commands, a compile of 0.3 s and a conversion",
         lambda d: generate_two(d, 8, 300), rounds),
        ("two200", "200 targets of two commands, a compile of 20 ms and a conversion",
         lambda d: generate_two(d, 200, 20), rounds),
    ]
    print(f"{os.cpu_count()} processors; ours: {ours}")
    for name, title, make_project, count in projects:
        if name not in wanted:
            continue
        directory = os.path.join(out, name)
        make_project(directory)
        measure(title, directory, count)


if __name__ == "__main__":
    main()
