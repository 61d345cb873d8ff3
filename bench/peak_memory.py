#!/usr/bin/env python3
"""Runs a command and samples its process's private (anonymous) resident
memory every millisecond until it ends; prints the command's output, then
"peak_rss_anon_kib N". Under Wine the started loader process becomes the
Windows program's process, so its /proc entry is the program's.

    peak_memory.py COMMAND [ARGS...]"""
import subprocess
import sys
import time


def rss_anon_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("RssAnon:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return None


def main():
    process = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    peak = 0
    while process.poll() is None:
        value = rss_anon_kib(process.pid)
        if value is not None:
            peak = max(peak, value)
        time.sleep(0.001)
    out, err = process.communicate()
    sys.stdout.write(out.decode())
    sys.stderr.write(err.decode())
    print(f"peak_rss_anon_kib {peak}")
    sys.exit(process.returncode)


if __name__ == "__main__":
    main()
