#!/usr/bin/env python3
"""Writes three benchmark member files of mixed data, shaped like programs:
compressible text, incompressible random bytes, runs of zeros and slices of
real Windows executables (the PE files that Wine ships), in segments of
varied length.

    make_members.py TOTAL_BYTES OUT_DIR

The members take 5/8, 1/8 and 2/8 of TOTAL_BYTES. The same total gives the
same bytes every time."""
import glob
import os
import random
import sys

PE_GLOBS = ["/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.dll",
            "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.exe"]
WORDS = ("setup install folder program file window message registry value key shortcut "
         "desktop start menu system version product error cannot create open read write "
         "the of and to in is for with on by from this that a an as at be").split()


def text_pool(rng, size):
    lines = []
    total = 0
    while total < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 14)))
        line = f"{line.capitalize()} {rng.randint(0, 99999)}.\r\n"
        lines.append(line)
        total += len(line)
    return "".join(lines).encode("ascii")[:size]


def executable_pool(rng, size):
    files = sorted(f for pattern in PE_GLOBS for f in glob.glob(pattern))
    if not files:
        raise SystemExit("no Windows executables found to sample")
    rng.shuffle(files)
    parts, total = [], 0
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        parts.append(data)
        total += len(data)
        if total >= size:
            break
    return b"".join(parts)[:size]


def write_member(path, size, rng, text, exe):
    kinds = ["text"] * 3 + ["exe"] * 4 + ["random"] * 2 + ["zeros"]
    written = 0
    with open(path, "wb") as out:
        while written < size:
            length = min(size - written, rng.randint(4 << 10, 1 << 20))
            kind = rng.choice(kinds)
            if kind == "text":
                start = rng.randrange(len(text) - length) if len(text) > length else 0
                chunk = text[start:start + length]
            elif kind == "exe":
                start = rng.randrange(len(exe) - length) if len(exe) > length else 0
                chunk = exe[start:start + length]
            elif kind == "random":
                chunk = rng.randbytes(length)
            else:
                chunk = bytes(length)
            out.write(chunk)
            written += len(chunk)


def main():
    total, out_dir = int(sys.argv[1]), sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(total)
    text = text_pool(rng, min(total, 8 << 20))
    exe = executable_pool(rng, min(total, 64 << 20))
    sizes = [total * 5 // 8, total // 8]
    sizes.append(total - sum(sizes))
    for name, size in zip(["main.exe", "hook.dll", "uninstall.exe"], sizes):
        write_member(os.path.join(out_dir, name), size, rng, text, exe)


if __name__ == "__main__":
    main()
