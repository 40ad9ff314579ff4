#!/bin/sh
# Every man page of the source tree must format on its own, as `man -l PAGE` shows it from
# a checkout: no warning from groff, no request that needs an installed tree (.so), and the
# words a reader looks for. Skipped (77) where neither groff nor man is installed.
set -u
errfile=$(mktemp)
trap 'rm -f "$errfile"' EXIT
fail=0
checked=0
for page in "$@"; do
  name=$(basename "$page")
  if command -v groff >/dev/null 2>&1; then
    checked=1
    warnings=$(groff -Tutf8 -man -ww -z "$page" 2>&1)
    if [ -n "$warnings" ]; then
      echo "$name: groff warns:"; echo "$warnings"; fail=1
    fi
  fi
  if command -v man >/dev/null 2>&1; then
    checked=1
    out=$(MAN_DISABLE_SECCOMP=1 MANPAGER=cat PAGER=cat MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>"$errfile")
    status=$?
    err=$(cat "$errfile")
    if [ "$status" -ne 0 ] || [ -n "$err" ]; then
      echo "$name: man -l failed ($status): $err"; fail=1
    elif ! printf '%s\n' "$out" | grep -q '^NAME'; then
      echo "$name: man -l shows no NAME section"; fail=1
    fi
  fi
  if grep -q '^\.so ' "$page"; then
    echo "$name: .so needs the installed tree; man -l cannot follow it from the source tree"; fail=1
  fi
done
[ "$checked" -eq 1 ] || { echo "neither groff nor man is installed: skipped"; exit 77; }

# What readers come for.
for page in "$@"; do
  case $(basename "$page") in
    quorin.1)
      grep -q 'quorin\\-cli (1)' "$page" || { echo "quorin.1: SEE ALSO lacks quorin-cli(1)"; fail=1; } ;;
    quorin-cli.1)
      grep -q '^\.B \\-\\-erase' "$page" || { echo "quorin-cli.1: --erase is not described"; fail=1; }
      grep -q '^\.BI \\-\\-lang' "$page" || { echo "quorin-cli.1: --lang is not described"; fail=1; } ;;
  esac
done
[ "$fail" -eq 0 ] && echo "$# man pages OK"
exit "$fail"
