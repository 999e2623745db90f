#!/usr/bin/env bash
# Builds the example project with this make in a fresh directory, runs the
# program, shows that another run finds everything up to date, then runs a
# batch file (make check) and DOS's DEL (make clean), both carried out by
# doscmd, the command interpreter beside make.
#   examples/project/demo.sh [BUILD_DIR]   (default: build/ of this checkout)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
make="$(cd "$build" 2>/dev/null && pwd)/bin/make" || make="$build/bin/make"
if [ ! -x "$make" ]; then
    echo "demo.sh: $make is missing; build the project first" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here/makefile" "$here"/*.c "$here"/*.h "$here"/*.bat "$work/"
cd "$work"

# File times count in steps of two seconds, as in a DOS directory, and a
# target no newer than a dependency is rebuilt. So the sources are dated
# back, and the link waits for the next step after the compiles.
touch -d '1 minute ago' makefile ./*.c ./*.h ./*.bat

echo "\$ make main.o count.o"
"$make" main.o count.o
sleep 2
echo "\$ make"
"$make"
echo "\$ ./wcount makefile main.c"
./wcount makefile main.c
echo "\$ make"
"$make"
echo "\$ make check"
"$make" check
echo "\$ make clean"
"$make" clean
echo "\$ ls"
ls
