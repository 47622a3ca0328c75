#!/usr/bin/env python3
"""A/B speed of two quellark-bench binaries: run in turn on one pinned core, pair after pair, and
report the median of the pairwise ratios of nodes per second (B over A).

Pairs share the machine's state of the moment, so the ratio holds up on a busy machine far better
than two separate figures do. Both benches must search the same tree: a differing node total
stops the run. A core left idle runs the first second or two of work slower on the virtual
machines measured here, so each bench runs once unmeasured before the pairs. Windows binaries run
under Wine with --wine, WebAssembly benches (the .js of the wasm preset) under node with --node.

    python3 bench/ab.py OLD/quellark-bench NEW/quellark-bench --pairs 15 --cpu 3
    python3 bench/ab.py build/win64/quellark-bench.exe build/win32/quellark-bench.exe --wine
    python3 bench/ab.py OLD/build/wasm/quellark-bench.js build/wasm/quellark-bench.js --node
"""
import argparse
import re
import statistics
import subprocess
import sys


def run_bench(binary, args):
    command = ["taskset", "-c", str(args.cpu)]
    if args.wine:
        command.append("wine")
    if args.node:
        # Debian's emscripten output loads its .wasm with fetch, which node's own fetch breaks.
        command += ["node", "--no-experimental-fetch"]
    command += [binary, str(args.depth)]
    result = subprocess.run(command, capture_output=True, text=True)
    nodes = re.search(r"^Nodes searched: (\d+)", result.stdout, re.M)
    millis = re.search(r"^Time \(ms\): (\d+)", result.stdout, re.M)
    if result.returncode != 0 or not nodes or not millis:
        sys.exit(f"{binary} failed (status {result.returncode}):\n{result.stdout}{result.stderr}")
    return int(nodes.group(1)), int(nodes.group(1)) * 1000 / max(int(millis.group(1)), 1)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("a", help="the reference bench binary")
    parser.add_argument("b", help="the bench binary compared with it")
    parser.add_argument("--pairs", type=int, default=11, help="runs of each binary (default 11)")
    parser.add_argument("--cpu", type=int, default=1, help="the core both run on (default 1)")
    parser.add_argument("--depth", type=int, default=7, help="bench depth (default 7)")
    parser.add_argument("--wine", action="store_true", help="run both under Wine")
    parser.add_argument("--node", action="store_true", help="run both (WebAssembly benches) under node")
    args = parser.parse_args()

    for binary in (args.a, args.b):
        run_bench(binary, args)
    ratios = []
    for pair in range(args.pairs):
        nodes_a, speed_a = run_bench(args.a, args)
        nodes_b, speed_b = run_bench(args.b, args)
        if nodes_a != nodes_b:
            sys.exit(f"the benches searched different trees: {nodes_a} and {nodes_b} nodes")
        ratios.append(speed_b / speed_a)
        print(f"pair {pair + 1}: A {speed_a / 1e6:.2f} M nodes/s, B {speed_b / 1e6:.2f} M nodes/s, "
              f"B/A {ratios[-1]:.3f}", flush=True)
    print(f"B/A median {statistics.median(ratios):.3f} over {args.pairs} pairs "
          f"(lowest {min(ratios):.3f}, highest {max(ratios):.3f})")


if __name__ == "__main__":
    main()
