#!/bin/sh
# Builds Qt 5 (qtbase only) for 64-bit Windows from Debian's own source package, with Debian's
# MinGW-w64 cross compiler, and keeps it under ~/.cache/quorin/ so that a machine builds it once.
# The cache key is the source version and the configure line: change either and it is built anew.
# Prints the install prefix (the folder to give CMake as CMAKE_PREFIX_PATH) on its last line.
#   sh tools/cross-qt.sh            build when missing, print the prefix
#   sh tools/cross-qt.sh --check    print the prefix if it is built, else exit 1 (builds nothing)
set -eu
cd "$(dirname "$0")/.."
cache="${QUORIN_CACHE:-$HOME/.cache/quorin}"
pkg=qtbase-opensource-src

# Only what Quorin uses: Core, Gui, Widgets, Test and the windows/offscreen platform plugins.
# Static, so the programs need no Qt DLLs beside them. Debian's +dfsg source has no wintab.h,
# hence no tablet events.
flags="-xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
 -release -static -static-runtime -opensource -confirm-license -nomake examples -nomake tests \
 -no-opengl -no-dbus -no-icu -qt-zlib -qt-pcre -qt-libpng -no-libjpeg -qt-freetype -qt-harfbuzz \
 -no-fontconfig -no-direct2d -no-feature-vulkan -no-feature-tabletevent -no-feature-sql \
 -no-feature-network -no-feature-xml -no-feature-concurrent"

mode="${1:-build}"

source_version() {
  apt-cache showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1
}

# A deb-src entry for the suites the system already uses, made from its own deb entry.
ensure_deb_src() {
  [ -n "$(source_version)" ] && return 0
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  src=/etc/apt/sources.list.d/debian.sources
  [ -f "$src" ] || { echo "No $src to derive a deb-src entry from; add one for $pkg by hand." >&2; exit 1; }
  sed 's/^Types: deb$/Types: deb-src/' "$src" | $SUDO tee /etc/apt/sources.list.d/quorin-deb-src.sources >/dev/null
  $SUDO apt-get update -qq
}

if [ "$mode" = "--check" ]; then
  version=$(source_version)
else
  sh tools/deps.sh g++-mingw-w64-x86-64-posix mingw-w64-tools dpkg-dev
  ensure_deb_src
  version=$(source_version)
fi
[ -n "$version" ] || { echo "The source package $pkg is not known to apt." >&2; exit 1; }
key=$(printf '%s\n%s\n' "$version" "$flags" | sha256sum | cut -c1-12)
prefix="$cache/qt5-win64-$key"

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
[ "$mode" = "--check" ] && exit 1

start=$(date +%s)
mkdir -p "$cache/src"
srcdir=$(find "$cache/src" -maxdepth 1 -type d -name "$pkg-*" | head -n 1)
if [ -z "$srcdir" ] || [ ! -f "$cache/src/.version-$version" ]; then
  rm -rf "$cache/src"
  mkdir -p "$cache/src"
  (cd "$cache/src" && apt-get source -qq "$pkg=$version")
  touch "$cache/src/.version-$version"
  srcdir=$(find "$cache/src" -maxdepth 1 -type d -name "$pkg-*" | head -n 1)
fi

build="$cache/build-$key"
rm -rf "$build" "$prefix"
mkdir -p "$build"
cd "$build"
echo "Configuring Qt $version for Windows (log: $build/configure.log)"
# shellcheck disable=SC2086
"$srcdir/configure" -prefix "$prefix" $flags >configure.log 2>&1 || { tail -n 40 configure.log >&2; exit 1; }
echo "Building Qt for Windows (log: $build/build.log)"
make -j"$(nproc)" >build.log 2>&1 || { tail -n 40 build.log >&2; exit 1; }
make install >install.log 2>&1 || { tail -n 40 install.log >&2; exit 1; }
cd /
rm -rf "$build"
touch "$prefix/.complete"
echo "Qt for Windows built in $(( ($(date +%s) - start) / 60 )) minutes" >&2
echo "$prefix"
