#!/bin/sh
# The portable zip and the installer from a Windows build folder (tools/windows.sh calls this):
# the installed tree goes to <build>/stage/Quorin, zipped as it is, and packed by makensis.
set -eu
cd "$(dirname "$0")/../.."
build=$(cd "$1" && pwd)
version=$(sed -n 's/^project(Quorin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stage="$build/stage"
rm -rf "$stage"
cmake --install "$build" --prefix "$stage/Quorin" >/dev/null
x86_64-w64-mingw32-strip "$stage"/Quorin/*.exe

zip_file="$build/quorin-$version-win64.zip"
rm -f "$zip_file"
(cd "$stage" && zip -q -r -X "$zip_file" Quorin)

makensis -V2 -DVERSION="$version" -DSTAGE="$stage/Quorin" -DOUTFILE="$build/quorin-$version-win64-setup.exe" \
  packaging/windows/quorin.nsi
echo "$zip_file"
echo "$build/quorin-$version-win64-setup.exe"
