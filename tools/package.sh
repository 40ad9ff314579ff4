#!/bin/sh
# Builds the Debian package: Release build in build-pkg (programs and translations, no tests),
# installed under /usr, packed by cpack. Prints the .deb's path as its last line.
set -eu
cd "$(dirname "$0")/.."
sh tools/deps.sh dpkg-dev file lintian appstream
# Debian's hardening flags (stack protector, fortify, relro, bindnow), given on every configure
# so that a rerun picks up changes; a warning they bring must not stop a package.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DQUORIN_TESTS=OFF -DQUORIN_BENCH=OFF -DQUORIN_WERROR=OFF \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build build-pkg -j2
rm -f build-pkg/quorin_*.deb
(cd build-pkg && cpack -G DEB)
ls build-pkg/quorin_*.deb
