#!/bin/sh
# The main job: every bundled example, run with the programs of a build.
#   examples/demo.sh [BUILD_DIR]        (default: the build directory beside examples/)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
for demo in "$here"/*/demo.sh; do
    echo "==== $(basename "$(dirname "$demo")")"
    "$demo" "$build"
done
