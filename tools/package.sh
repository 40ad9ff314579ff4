#!/bin/sh
# Builds the Debian package: Release build in build-pkg (programs and translations, no tests),
# installed under /usr, packed by cpack. Prints the .deb's path as its last line.
set -eu
cd "$(dirname "$0")/.."
sh tools/deps.sh dpkg-dev file lintian appstream
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DQUORIN_TESTS=OFF -DQUORIN_BENCH=OFF
cmake --build build-pkg -j2
rm -f build-pkg/quorin_*.deb
(cd build-pkg && cpack -G DEB)
ls build-pkg/quorin_*.deb
