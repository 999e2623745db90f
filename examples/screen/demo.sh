#!/bin/sh
# The screen tools on the bundled example screen:
#   examples/screen/demo.sh [BUILD_DIR [OUTPUT_DIR]]   (default: build/, a new temporary directory)
# makescreen writes DEMO.BSV, scrpack packs it to DEMO.PTX, scrarray writes
# DEMO.INC, scrlines writes DEMO.TXT, scrpng draws DEMO.png in the VGA look,
# and scrview shows the packed image until a key is pressed. Without a terminal on standard input, a key is piped in.
set -eu

build=$(cd "${1:-$(dirname "$0")/../../build}" && pwd)
bin=$build/bin
if [ $# -ge 2 ]; then
    out=$2
    mkdir -p "$out"
else
    out=$(mktemp -d "${TMPDIR:-/tmp}/screen-demo.XXXXXX")
fi
cd "$out"

"$bin/makescreen" DEMO.BSV
"$bin/scrpack" DEMO
"$bin/scrarray" DEMO
"$bin/scrlines" DEMO.BSV DEMO.TXT 25
"$bin/scrpng" -9 DEMO.BSV

echo
echo "Files in $out:"
ls -l DEMO.BSV DEMO.PTX DEMO.INC DEMO.TXT DEMO.png
echo
echo "DEMO.INC begins:"
head -n 3 DEMO.INC
echo
echo "DEMO.TXT begins:"
# The text keeps the screen's own character set; shown here as UTF-8.
if command -v iconv >/dev/null 2>&1; then
    head -n 6 DEMO.TXT | iconv -f CP437 -t UTF-8
else
    head -n 6 DEMO.TXT
fi
echo

if [ -t 0 ]; then
    printf 'Press Enter to show DEMO.PTX with scrview, then any key to leave it. '
    read -r _
    status=0
    "$bin/scrview" DEMO.PTX || status=$?
else
    status=0
    printf 'q' | "$bin/scrview" DEMO.PTX || status=$?
fi
echo
echo "scrview ended with status $status (the code of the key pressed)"
