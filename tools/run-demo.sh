#!/bin/sh
# Installs what is missing, builds the demo program and the demo command line, and starts
# the demo program (emulated adapter holding a programmed 32 Mbit flash cartridge).
set -eu
cd "$(dirname "$0")/.."
sh tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2 --target quorin-demo quorin-demo-cli quorin_translations
exec ./build/app/quorin-demo
