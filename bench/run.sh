#!/usr/bin/env bash
# Benchmarks this make against GNU make, bmake and the limit of each case
# on generated projects.
# Usage: bench/run.sh   (after building). Environment: ROUNDS, FULL_ROUNDS
# (rounds per case), OURS (another binary than build/bin/make), OTHER (a
# second build of this make, timed in the same rounds), CASES (all, or
# project names separated by commas: full400,null400,...).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -x build/bin/make ]; then
    echo "bench: build/bin/make is missing; build the project first" >&2
    exit 1
fi
if ! command -v bmake >/dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq bmake >/dev/null 2>&1
fi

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
