#!/usr/bin/env python3
"""Compares two demo dumps made on two systems: the files byte for byte and the --json reports
figure for figure. What names the run (time, speed, command line, file name) is left out.
Usage: compare_dumps.py A.wsc A.json B.wsc B.json"""
import json
import sys

RUN_KEYS = {"time", "elapsed_ms", "kib_per_s", "command_line", "file"}


def figures(path):
    with open(path, encoding="utf-8") as f:
        report = json.load(f)
    out = {k: v for k, v in report.items() if k not in RUN_KEYS}
    # The first line names the file; "Time:" is the wall time of this run.
    out["report"] = [line for line in report.get("report", [])[1:] if not line.startswith("Time:")]
    return out


def main(a_dump, a_json, b_dump, b_json):
    with open(a_dump, "rb") as fa, open(b_dump, "rb") as fb:
        if fa.read() != fb.read():
            print(f"compare_dumps: {a_dump} and {b_dump} differ", file=sys.stderr)
            return 1
    fa, fb = figures(a_json), figures(b_json)
    if fa != fb:
        for key in sorted(set(fa) | set(fb)):
            if fa.get(key) != fb.get(key):
                print(f"compare_dumps: {key}: {fa.get(key)!r} / {fb.get(key)!r}", file=sys.stderr)
        return 1
    print(f"Same dump on both systems: {len(open(a_dump, 'rb').read())} bytes, "
          f"SHA-1 {fa.get('sha1')}, identical report figures.")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
