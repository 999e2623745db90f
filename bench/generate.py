#!/usr/bin/env python3
"""Generates the benchmark projects: one directory per case, each with a
makefile that this make, GNU make and bmake all read, and files dated so
that the case starts as intended (everything up to date, or nothing built).

Names are 8.3 names and no project has more than about 900 items, so that
they fit this make's item table."""

import os
import sys

OLD = 1600000000  # sources
STEP = 10         # seconds between layers of a graph


def touch(path, mtime, text=""):
    with open(path, "w") as f:
        f.write(text)
    os.utime(path, (mtime, mtime))


def write_makefile(directory, rules):
    """rules: (target, [dependencies], [commands]) in makefile order."""
    lines = []
    for target, deps, commands in rules:
        lines.append(f"{target}: {' '.join(deps)}".rstrip())
        lines.extend("\t" + c for c in commands)
    touch(os.path.join(directory, "makefile"), OLD, "\n".join(lines) + "\n")


def sources(directory, count, built):
    """count sources s0001.c ..., objects s0001.o ... and prog; with built,
    every object and prog are present and newer, else none of them."""
    os.makedirs(directory, exist_ok=True)
    objects = [f"s{i:04d}.o" for i in range(1, count + 1)]
    rules = [("prog", objects, ["tool prog"])]
    for obj in objects:
        src = obj[:-2] + ".c"
        rules.append((obj, [src], [f"tool {obj}"]))
        touch(os.path.join(directory, src), OLD)
        if built:
            touch(os.path.join(directory, obj), OLD + STEP)
    if built:
        touch(os.path.join(directory, "prog"), OLD + 2 * STEP)
    write_makefile(directory, rules)


def layers(directory, depth, width):
    """depth layers of width items; each item depends on every item of the
    layer below it; all files present and up to date."""
    os.makedirs(directory, exist_ok=True)
    name = lambda layer, i: f"l{layer:02d}c{i:02d}"
    rules = [("top", [name(0, i) for i in range(width)], ["tool top"])]
    for layer in range(depth):
        for i in range(width):
            below = [name(layer + 1, j) for j in range(width)] if layer + 1 < depth else []
            rules.append((name(layer, i), below, [f"tool {name(layer, i)}"]))
            touch(os.path.join(directory, name(layer, i)), OLD + (depth - layer) * STEP)
    touch(os.path.join(directory, "top"), OLD + (depth + 1) * STEP)
    write_makefile(directory, rules)


def chain(directory, links):
    """c0000 depends on c0001, which depends on c0002 ...; all up to date."""
    os.makedirs(directory, exist_ok=True)
    rules = []
    for i in range(links):
        deps = [f"c{i + 1:04d}"] if i + 1 < links else []
        rules.append((f"c{i:04d}", deps, [f"tool c{i:04d}"]))
        touch(os.path.join(directory, f"c{i:04d}"), OLD + (links - i) * STEP)
    write_makefile(directory, rules)


def commands(directory, targets, lines):
    """all depends on t1 ... tN, each missing, each with the given number of
    command lines: every run runs them all."""
    os.makedirs(directory, exist_ok=True)
    names = [f"t{i}" for i in range(1, targets + 1)]
    rules = [("all", names, [])]
    rules += [(t, [], [f"tool {t} {k}" for k in range(lines)]) for t in names]
    write_makefile(directory, rules)


def macros(directory, count):
    """count macro definitions, each name new; three of them are used in the
    command of the one target, which is present and without dependencies:
    up to date."""
    os.makedirs(directory, exist_ok=True)
    lines = [f"M{i:06d} = value {i}" for i in range(count)]
    lines.append("done:")
    lines.append(f"\ttool $(M{0:06d}) $(M{count // 2:06d}) $(M{count - 1:06d})")
    touch(os.path.join(directory, "makefile"), OLD, "\n".join(lines) + "\n")
    touch(os.path.join(directory, "done"), OLD + STEP)


def main():
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and sys.argv[1].startswith("-")):
        sys.exit("usage: bench/generate.py [DIRECTORY]   (default bench/out/projects)")
    out = sys.argv[1] if len(sys.argv) > 1 else "bench/out/projects"
    for count in (50, 100, 200, 400):
        sources(os.path.join(out, f"null{count}"), count, built=True)
        sources(os.path.join(out, f"full{count}"), count, built=False)
    # The same as full400, for a case whose directory is changed before each run.
    sources(os.path.join(out, "fresh400"), 400, built=False)
    commands(os.path.join(out, "cmds2000"), 8, 250)
    layers(os.path.join(out, "layers"), 20, 20)
    layers(os.path.join(out, "layers30"), 30, 30)
    macros(os.path.join(out, "macros"), 50000)
    chain(os.path.join(out, "chain"), 400)


if __name__ == "__main__":
    main()
