#!/bin/sh
# Installs the installer silently under Wine, checks what it put where, uninstalls, and checks
# that nothing of ours is left (the user's own files stay, and there are none here).
# Usage: check_installer.sh SETUP.exe   (WINEPREFIX set by the caller)
set -eu
setup=$1
: "${WINEPREFIX:?set WINEPREFIX}"
export WINEDEBUG=-all
drive="$WINEPREFIX/drive_c"
dir="$drive/QuorinCheck"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorin"
rm -rf "$dir"
fail() { echo "check_installer.sh: $*" >&2; exit 1; }

wine "$setup" /S '/D=C:\QuorinCheck'
wineserver -w
for f in quorin.exe quorin-cli.exe quorin-demo.exe quorin-demo-cli.exe uninstall.exe README.txt COPYRIGHT.txt \
         translations/quorin_jpn.qm translations/quorin_chs.qm translations/qtbase_ja.qm translations/qtbase_zh_CN.qm; do
  [ -f "$dir/$f" ] || fail "the installer did not put $f in place"
done
[ -f "$menu/Quorin.lnk" ] || fail "no Start-menu entry"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorin' /v DisplayVersion >/dev/null 2>&1 \
  || fail "no entry in Apps & features"
# The installed program runs from its folder.
wine "$dir/quorin-demo-cli.exe" --version | grep -q "3\." || fail "the installed quorin-demo-cli.exe does not start"

wine "$dir/uninstall.exe" /S
wineserver -w
[ ! -e "$dir" ] || fail "the uninstaller left $(cd "$dir" && find . -mindepth 1 | tr '\n' ' ')"
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu folder"
if wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorin' >/dev/null 2>&1; then
  fail "the uninstaller left its Apps & features entry"
fi
echo "Installer checked: installs, starts, and uninstalls without leaving anything behind."
