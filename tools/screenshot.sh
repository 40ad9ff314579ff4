#!/bin/sh
# Makes docs/screenshot.png: the demo program after Cart Info, under a virtual X server (Xvfb),
# grabbed by Qt itself. Needs no display of its own.
#   sh tools/screenshot.sh            the Linux build (docs/screenshot.png)
#   sh tools/screenshot.sh --windows  the Windows build under Wine (docs/screenshot-windows.png;
#                                     needs build-win/ from tools/windows.sh)
set -eu
cd "$(dirname "$0")/.."
sh tools/deps.sh xvfb xauth fonts-dejavu-core
mkdir -p docs
if [ "${1:-}" = "--windows" ]; then
  cmake --build build-win -j2 --target quorin-screenshot
  export WINEPREFIX="$(pwd)/build-win/wineprefix" WINEDEBUG=-all
  xvfb-run -a -s "-screen 0 1280x1024x24" wine build-win/docs/quorin-screenshot.exe docs/screenshot-windows.png
  echo "wrote docs/screenshot-windows.png"
  exit 0
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2 --target quorin-screenshot
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" ./build/docs/quorin-screenshot docs/screenshot.png
echo "wrote docs/screenshot.png"
