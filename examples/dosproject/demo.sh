#!/usr/bin/env bash
# A DOS-era C project built with this make and the system's cc, its files as
# they came from DOS (upper-case names, CR LF line ends, a Ctrl-Z after the
# makefile) and unchanged: the directory of doscc, make and command goes in
# front of PATH, and the makefile's cc and obj are doscc's.
#   examples/dosproject/demo.sh [BUILD_DIR]   (default: build/ of this checkout)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
dosbin="$(cd "$build" 2>/dev/null && pwd)/dosbin" || dosbin="$build/dosbin"
if [ ! -x "$dosbin/make" ] || [ ! -x "$dosbin/doscc" ]; then
    echo "demo.sh: $dosbin is missing; build the project first" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here"/MAKEFILE "$here"/*.C "$here"/*.H "$work/"
cd "$work"
export PATH="$dosbin:$PATH"
echo "\$ ls"
ls
echo "\$ make"
make
echo "\$ printf 'a\\tb\\tc\\n12345678\\tx\\n' | ./detab.exe -4"
printf 'a\tb\tc\n12345678\tx\n' | ./detab.exe -4
echo "\$ make clean"
make clean
echo "\$ ls"
ls
