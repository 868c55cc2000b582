#!/usr/bin/env python3
"""Runs qxtxt-batch of two builds (the Windows one under Wine, the Linux one
natively) on the same generated inputs with the same options, and fails
unless both write the same bytes and exit with the same status.

    compare_with_peer.py [--lines N] PEER PROGRAM...

PEER is the Linux program; PROGRAM the command that runs the other one, for
example `scripts/wine-run .../qxtxt-batch.exe`.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

HANZI = "张李王赵刘陈杨黄周吴北京上海广州深圳中文测试数据记录普通会员地址电话邮箱姓名"


def field(rng):
    kind = rng.random()
    if kind < 0.3:
        return str(rng.randrange(13000000000, 13999999999))
    if kind < 0.6:
        return "".join(rng.choice(HANZI) for _ in range(rng.randint(1, 4)))
    if kind < 0.8:
        return "".join(rng.choice("abcdefghijklmnopqrstuvwxyz@.") for _ in range(rng.randint(3, 12)))
    return rng.choice(["", " ", "2020/01/24", "·", "１２３"])


def records(rng, lines, keys):
    out = []
    for i in range(lines):
        if rng.random() < 0.02:
            out.append("")
            continue
        fields = [rng.choice(keys) if keys else field(rng)] + [field(rng) for _ in range(rng.randint(0, 11))]
        out.append(rng.choice(["----", "----", "--", "|"]).join(fields))
    return out


def write(path, lines, encoding, line_end):
    with open(path, "wb") as f:
        f.write(line_end.join(lines).encode(encoding))


def run(prefix, args, cwd):
    done = subprocess.run(prefix + args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    return done.returncode, done.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", type=int, default=3000)
    parser.add_argument("peer")
    parser.add_argument("program", nargs="+")
    options = parser.parse_args()
    program, peer = options.program, [options.peer]
    rng = random.Random(20261212)
    keys = [str(13800000000 + n) for n in range(options.lines // 2)]
    with tempfile.TemporaryDirectory(prefix="qxtxt-peer-") as work:
        write(os.path.join(work, "gbk.txt"), records(rng, options.lines, []), "cp936", "\r\n")
        write(os.path.join(work, "utf8.txt"), records(rng, options.lines, []), "utf-8", "\n")
        write(os.path.join(work, "utf16.txt"), records(rng, options.lines // 4, []), "utf-16", "\r\n")
        write(os.path.join(work, "text1.txt"), records(rng, options.lines, keys), "cp936", "\r\n")
        write(os.path.join(work, "text2.txt"), records(rng, options.lines, keys), "cp936", "\n")
        runs = [
            ["extract", "gbk.txt"],
            ["extract", "-c", "1,3,5-7,10", "-n", ",", "gbk.txt"],
            ["extract", "-c", "2-4", "-s", "--", "--utf8", "--lf", "utf8.txt"],
            ["extract", "-c", "1-10", "utf16.txt"],
            ["merge", "text1.txt", "text2.txt"],
            ["merge", "-1", "1,2", "-2", "2,5", "--text1-first", "--utf8", "text1.txt", "text2.txt"],
        ]
        failures = 0
        for args in runs:
            ours, theirs = run(program, args, work), run(peer, args, work)
            same = ours == theirs
            failures += not same
            print(("same " if same else "DIFFERENT ") + " ".join(args) +
                  f": status {ours[0]}/{theirs[0]}, {len(ours[1])}/{len(theirs[1])} bytes")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
