#!/bin/sh
# The Windows build, from this Debian machine: installs what is missing, builds (or reuses) Qt for
# Windows, cross-builds everything into build-win/, runs the test suites under Wine, and makes the
# portable zip and the installer in build-win/.
#   sh tools/windows.sh             all of it
#   sh tools/windows.sh --no-tests  build and package only
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
run_tests=1
[ "${1:-}" = "--no-tests" ] && run_tests=0

start=$(date +%s)
sh tools/deps.sh g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine wine64 nsis zip dpkg-dev
qt=$(sh tools/cross-qt.sh | tail -n 1)
echo "Qt for Windows: $qt"

build="$root/build-win"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DQUORIN_WIN_QT="$qt" \
  -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"

# The build's own Wine prefix, made once, without the .NET and HTML engines (nothing here needs
# them, and their installers would ask).
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi

if [ "$run_tests" -eq 1 ]; then
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
  # The same demo dump on Linux and under Wine: the same bytes and the same report figures.
  if [ -x build/app/quorin-demo-cli ]; then
    tmp=$(mktemp -d)
    XDG_DATA_HOME="$tmp/data" QUORIN_DEMO_INSTANT=1 build/app/quorin-demo-cli dump "$tmp/linux.wsc" --json \
      >"$tmp/linux.json"
    (cd "$tmp" && APPDATA='C:\users\Public\quorin-compare' QUORIN_DEMO_INSTANT=1 \
      wine "$build/app/quorin-demo-cli.exe" dump windows.wsc --json >windows.json)
    python3 tools/compare_dumps.py "$tmp/linux.wsc" "$tmp/linux.json" "$tmp/windows.wsc" "$tmp/windows.json"
    rm -rf "$tmp"
  else
    echo "No Linux build in build/: the Linux and Windows dumps were not compared (sh tools/test.sh makes one)."
  fi
fi
wineserver -k >/dev/null 2>&1 || true

sh packaging/windows/make_packages.sh "$build"
if [ "$run_tests" -eq 1 ]; then
  version=$(sed -n 's/^project(Quorin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  sh packaging/windows/check_installer.sh "$build/quorin-$version-win64-setup.exe"
  wineserver -k >/dev/null 2>&1 || true
fi
echo "Windows stage done in $(( ($(date +%s) - start) / 60 )) minutes: $(ls "$build"/*.zip "$build"/*.exe 2>/dev/null | tr '\n' ' ')"
