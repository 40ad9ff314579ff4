#!/bin/sh
# Installs what is missing, builds everything and runs the whole test suite.
set -eu
cd "$(dirname "$0")/.."
sh tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2
# The Debian package (own Release build in build-pkg, programs only): its file list, control
# fields, AppStream file, and lintian without errors.
sh tools/package.sh
sh tools/check_package.sh
# The same tests under sanitizers, each in a build folder of its own: AddressSanitizer with
# UndefinedBehaviorSanitizer over the whole suite, ThreadSanitizer over the threaded tests.
sh tools/sanitize.sh all
# The Windows build (cross-built with MinGW-w64, Qt for Windows built once and cached), its
# suites under Wine, the same demo dump compared with the Linux one, the zip and the installer.
sh tools/windows.sh
