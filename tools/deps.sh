#!/bin/sh
# Installs the Debian packages the build needs, only those that are missing. Extra package
# names given as arguments are added (tools/package.sh and tools/screenshot.sh use that).
set -eu
pkgs="cmake make g++ pkg-config qtbase5-dev qttools5-dev qttools5-dev-tools libftdi1-dev libminizip-dev qt5-style-plugins zlib1g-dev libssl-dev qttranslations5-l10n $*"
missing=""
for p in $pkgs; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
