#!/usr/bin/env python3
"""A VIP's load in a fresh process, one program against another, in turns.

    bench/vip_load_pairs.py PEER_CHILD OUR_CHILD [--rounds N] [--cold] [--objects N]
    bench/vip_load_pairs.py --saves OUR_CHILD [--rounds N]

Each CHILD is a vipload_child (bench/vip_load_child.cpp), PEER_CHILD built from
the code to compare with (an older commit's build/bench/bench/vipload_child).
OUR_CHILD makes two folders of the large VIP and its sources ("make"); each
child loads only its own, since each program writes its overview files in its
own way. The children run in turns, the order swapped each round, after one
round not counted; --cold drops the folders' files from the system's cache
before each load. Printed: each child's median load (its own time from the
open to the loaded VIP), the median of the per-round ratios, and the fastest
loads. --saves runs OUR_CHILD alone, each process loading the VIP and saving
it five times: the first save against the later ones.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile


def make(child, folder, objects):
    os.makedirs(folder)
    subprocess.run([child, folder, os.path.join(folder, "BIG.VIP"), str(objects), os.devnull, "make"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def evict(folder):
    for name in os.listdir(folder):
        fd = os.open(os.path.join(folder, name), os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)


def run(child, folder, objects, times, mode=None):
    args = [child, folder, os.path.join(folder, "BIG.VIP"), str(objects), times] + ([mode] if mode else [])
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(times) as f:
        return [int(x) / 1e6 for x in f.read().split()]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("children", nargs="+")
    ap.add_argument("--rounds", type=int, default=40)
    ap.add_argument("--objects", type=int, default=100000)
    ap.add_argument("--cold", action="store_true")
    ap.add_argument("--saves", action="store_true")
    a = ap.parse_args()
    if len(a.children) != (1 if a.saves else 2):
        ap.error("two children to compare, or one with --saves")
    children = [os.path.abspath(c) for c in a.children]
    work = tempfile.mkdtemp(prefix="vip-pairs-", dir=os.environ.get("TESS_BENCH_DIR"))
    try:
        times = os.path.join(work, "times")
        if a.saves:
            folder = os.path.join(work, "ours")
            make(children[0], folder, a.objects)
            firsts, laters = [], []
            for r in range(a.rounds + 1):
                ms = run(children[0], folder, a.objects, times, "saves")
                if r:
                    firsts.append(ms[1])
                    laters.append(statistics.median(ms[2:]))
            f, l = statistics.median(firsts), statistics.median(laters)
            print(f"first save {f:.1f} ms, later saves {l:.1f} ms (medians of {a.rounds} processes): {f / l:.2f}")
            return 0
        folders = [os.path.join(work, n) for n in ("peer", "ours")]
        for folder in folders:
            make(children[1], folder, a.objects)
        loads = [[], []]
        for r in range(-1, a.rounds):
            for k in ((0, 1) if r % 2 == 0 else (1, 0)):
                if a.cold:
                    evict(folders[k])
                ms = run(children[k], folders[k], a.objects, times)[0]
                if r >= 0:
                    loads[k].append(ms)
        peer, ours = (statistics.median(x) for x in loads)
        ratios = [o / p for p, o in zip(*loads)]
        print(f"{'cold' if a.cold else 'warm'} loads of {a.objects} objects, {a.rounds} rounds: "
              f"peer {peer:.2f} ms, ours {ours:.2f} ms (medians): {ours / peer:.3f}; "
              f"per-round ratio median {statistics.median(ratios):.3f}; "
              f"fastest peer {min(loads[0]):.2f} ms, ours {min(loads[1]):.2f} ms")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
