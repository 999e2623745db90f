#!/usr/bin/env bash
# A DOS-era C project built with this make and the system's cc: the files as
# they came from DOS (upper-case names, CR LF line ends, a Ctrl-Z after the
# makefile), then the two changes that docs/dos-projects.md explains.
#   examples/dosproject/demo.sh [BUILD_DIR]   (default: build/ of this checkout)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
bin="$(cd "$build" 2>/dev/null && pwd)/bin" || bin="$build/bin"
if [ ! -x "$bin/make" ]; then
    echo "demo.sh: $bin/make is missing; build the project first" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here"/MAKEFILE "$here"/*.C "$here"/*.H "$work/"
cd "$work"
echo "\$ ls"
ls

# $*.c and $@ are lower-case names, and MAIN.C includes "util.h".
echo "\$ for f in *; do l=\$(printf %s \"\$f\" | tr A-Z a-z); [ \"\$f\" = \"\$l\" ] || mv -n -- \"\$f\" \"\$l\"; done"
for f in *; do l=$(printf %s "$f" | tr A-Z a-z); [ "$f" = "$l" ] || mv -n -- "$f" "$l"; done

# The built-in .c.obj rule compiles without -c and then calls a program
# "obj"; this rule, above the rule lines it serves, compiles for the link.
echo "\$ (printf '.c.obj:\\n\\tcc -c \$(CFLAGS) \$*.c -o \$@\\n\\n'; cat makefile) > new && mv new makefile"
(printf '.c.obj:\n\tcc -c $(CFLAGS) $*.c -o $@\n\n'; cat makefile) > new && mv new makefile

echo "\$ make"
"$bin/make"
echo "\$ printf 'a\\tb\\tc\\n12345678\\tx\\n' | ./detab.exe -4"
printf 'a\tb\tc\n12345678\tx\n' | ./detab.exe -4

# del is a DOS command: it needs the DOS command interpreter beside make.
if [ -x "$bin/doscmd" ]; then
    echo "\$ make clean"
    "$bin/make" clean
    echo "\$ ls"
    ls
fi
