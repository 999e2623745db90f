#!/usr/bin/env bash
# Benchmarks this make against GNU make, bmake and the limit of each case
# on generated projects.
# Usage: bench/run.sh   (after building). Environment: ROUNDS, FULL_ROUNDS
# (rounds per case), OURS (another binary than build/bin/make), OTHER (a
# second build of this make, timed in the same rounds), CASES (all, or
# project names separated by commas: full400,null400,...), PARALLEL_ROUNDS
# (rounds of the builds side by side, 5).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -x build/bin/make ]; then
    echo "bench: build/bin/make is missing; build the project first" >&2
    exit 1
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
for tool in bmake:bmake ninja:ninja-build; do
    if ! command -v "${tool%%:*}" >/dev/null; then
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${tool#*:}" >/dev/null 2>&1
    fi
done

out=bench/out
rm -rf "$out"
mkdir -p "$out/bin"
# The commands of the full builds: a program that does nothing.
echo 'int main(void) { return 0; }' > "$out/tool.c"
cc -O2 -o "$out/bin/tool" "$out/tool.c"
# The limits: static, as this make is where the toolchain allows it.
cc -O2 -static -o "$out/bin/limit" bench/limit.c 2>/dev/null || cc -O2 -o "$out/bin/limit" bench/limit.c

python3 bench/generate.py "$out/projects"
python3 bench/measure.py "$(pwd)/$out"
# Targets of two commands, serial and side by side, against GNU make -j and
# ninja -j on the same graph.
ROUNDS="${PARALLEL_ROUNDS:-5}" PROJECTS=two8,two200 python3 bench/parallel.py "$(pwd)/$out/parallel"
