#!/bin/sh
# Makes docs/screenshot.png: the demo program after Cart Info, under a virtual X server (Xvfb),
# grabbed by Qt itself. Needs no display of its own.
set -eu
cd "$(dirname "$0")/.."
sh tools/deps.sh xvfb xauth fonts-dejavu-core
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2 --target quorin-screenshot
mkdir -p docs
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" ./build/docs/quorin-screenshot docs/screenshot.png
echo "wrote docs/screenshot.png"
