#!/bin/sh
# Checks the package built by tools/package.sh: the files it must hold, none under /usr/local,
# the control fields (dependencies from dpkg-shlibdeps), the AppStream file, and lintian
# without errors (warnings are printed, not fatal).
set -eu
cd "$(dirname "$0")/.."
deb=${1:-$(ls build-pkg/quorin_*.deb)}
list=$(mktemp)
tree=$(mktemp -d)
trap 'rm -rf "$list" "$tree"' EXIT
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$list"

fail=0
expect() {
  for path in "$@"; do
    grep -qx "$path" "$list" || { echo "missing in package: $path"; fail=1; }
  done
}
expect /usr/bin/quorin /usr/bin/quorin-demo \
  /usr/lib/udev/rules.d/60-quorin-ftdi.rules \
  /usr/share/applications/org.example.quorin.desktop \
  /usr/share/metainfo/org.example.quorin.metainfo.xml \
  /usr/share/icons/hicolor/48x48/apps/quorin.png \
  /usr/share/icons/hicolor/128x128/apps/quorin.png \
  /usr/share/quorin/translations/quorin_jpn.qm \
  /usr/share/quorin/translations/quorin_chs.qm \
  /usr/share/man/man1/quorin.1.gz /usr/share/man/man1/quorin-demo.1.gz \
  /usr/share/doc/quorin/copyright /usr/share/doc/quorin/changelog.Debian.gz
# The command-line programs with their man pages.
expect /usr/bin/quorin-cli /usr/share/man/man1/quorin-cli.1.gz /usr/bin/quorin-demo-cli \
  /usr/share/man/man1/quorin-demo-cli.1.gz
if grep -q '^/usr/local' "$list"; then
  echo "files under /usr/local:"; grep '^/usr/local' "$list"; fail=1
fi

field() { dpkg-deb -f "$deb" "$1"; }
field Depends | grep -q 'libftdi1' || { echo "Depends lacks libftdi1 (dpkg-shlibdeps): $(field Depends)"; fail=1; }
field Depends | grep -q 'libqt5widgets5' || { echo "Depends lacks libqt5widgets5: $(field Depends)"; fail=1; }
# The translations follow the system's language: a CJK font must come with them.
field Recommends | grep -q 'fonts-noto-cjk | fonts-wqy-zenhei' ||
  { echo "Recommends lacks a CJK font (fonts-noto-cjk | fonts-wqy-zenhei): $(field Recommends)"; fail=1; }
field Description | grep -q 'quorin-cli' || { echo "Description does not name quorin-cli"; fail=1; }
[ "$(field Section)" = utils ] || { echo "Section is '$(field Section)'"; fail=1; }
field Maintainer | grep -q '<.*@.*>' || { echo "Maintainer is '$(field Maintainer)'"; fail=1; }

dpkg-deb -x "$deb" "$tree"
# The window's man page points to the command line's; the AppStream file names it.
zcat "$tree/usr/share/man/man1/quorin.1.gz" 2>/dev/null | grep -q 'quorin\\-cli (1)' ||
  { echo "quorin.1 does not point to quorin-cli(1)"; fail=1; }
grep -q 'quorin-cli' "$tree/usr/share/metainfo/org.example.quorin.metainfo.xml" ||
  { echo "the AppStream file does not name quorin-cli"; fail=1; }

# The installed tree: the metainfo file, and its launchable found as the .desktop file of the
# same name. No screenshot URL exists, so the metainfo has none; --no-net skips the homepage.
appstreamcli validate-tree --no-net --pedantic "$tree" || fail=1

# lintian exits non-zero on errors; warnings and the rest are shown only.
lintian --fail-on error --display-info "$deb" || fail=1

[ "$fail" -eq 0 ] && echo "package OK: $deb"
exit "$fail"
