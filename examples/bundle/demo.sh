#!/usr/bin/env bash
# A DOS-era C project with a Turbo C makefile (tcc, tlib, tlink with a
# response file) and a Microsoft C one (cl, lib, link with a response
# file), built unchanged with this make and doscc: the build's dosbin
# directory goes in front of PATH. The program keeps files in a bundle
# whose 20-byte header holds long fields, as DOS compilers laid it out.
#   examples/bundle/demo.sh [BUILD_DIR]   (default: build/ of this checkout)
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
cp "$here"/[A-Z]* "$work/"
cd "$work"
export PATH="$dosbin:$PATH"
# The listing shows the files' times: these are fixed.
export TZ=UTC
touch -d '1994-06-01 12:00' BUNDLE.H DOSTIME.C

run() {
    echo "\$ $*"
    "$@"
}
run ls
run make
run ./bundle.exe a demo.bdl BUNDLE.H DOSTIME.C
run ./bundle.exe l demo.bdl
run make clean
run make -f makefile.msc
run ./bundle.exe l demo.bdl
run make -f makefile.msc clean
run ls
