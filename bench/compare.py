#!/usr/bin/env python3
"""Compares quellark's speed with the UCI engines installed on this machine.

Measures, all in one run so that the ratios share the machine's current load:
  * search speed: nodes per second of every installed peer (one thread, 16 MB hash, no book)
    and of quellark on the positions of tools/bench.cpp, with the ratio quellark / engine;
  * perft leaf rate of quellark-perft next to stockfish's "go perft", with both node counts;
  * start-up time (process start to "uciok", median) and peak memory;
  * optionally (--callgrind) instructions per node under valgrind, the figure that noise
    does not move.

Installs nothing: engines that are not installed are listed as missing and skipped.
Python 3 standard library only.
"""

import argparse
import datetime
import os
import platform
import queue
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent

# Peers as Debian packages them: (name, package, candidate command lines).
PEERS = [
    ("glaurung", "glaurung", [["glaurung"]]),
    ("toga2", "toga2", [["toga2"]]),
    ("ethereal", "ethereal-chess", [["ethereal-chess"], ["ethereal"]]),
    ("stockfish", "stockfish", [["stockfish"]]),
    ("gnuchess", "gnuchess", [["gnuchess", "--uci"]]),
]

# Debian installs engines in /usr/games, which root's PATH often lacks.
SEARCH_PATH = os.pathsep.join([os.environ.get("PATH", ""), "/usr/games", "/usr/local/games"])

PERFT_POSITIONS = [
    ("start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6),
    ("r3k2r/p1ppqpb1/...", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5),
]

THREAD_OPTION = re.compile(r"^(threads|number of threads|cores|max cpus|cpus)$", re.I)
HASH_OPTION = re.compile(r"^hash$", re.I)
BOOK_OPTION = re.compile(r"^(ownbook|own book|usebook|use book|book)$", re.I)


class EngineError(Exception):
    pass


# ---------------------------------------------------------------------------------------------
# Bench positions, read from tools/bench.cpp so that the two lists never drift apart.

def read_bench_positions(bench_source):
    text = Path(bench_source).read_text()
    match = re.search(r"BENCH_POSITIONS\s*\[\s*\]\s*=\s*\{(.*?)\};", text, re.S)
    if not match:
        raise SystemExit(f"compare.py: no BENCH_POSITIONS list in {bench_source}")
    body = re.sub(r"//[^\n]*", "", match.group(1))
    positions = []
    for item in (part.strip() for part in body.split(",")):
        if not item:
            continue
        literals = re.findall(r'"((?:[^"\\]|\\.)*)"', item)
        if literals:
            positions.append("".join(literals))
        elif re.fullmatch(r"[A-Za-z_]\w*", item):
            positions.append(resolve_constant(item))
        else:
            raise SystemExit(f"compare.py: cannot read bench position {item!r}")
    if not positions:
        raise SystemExit(f"compare.py: empty BENCH_POSITIONS list in {bench_source}")
    return positions


def resolve_constant(name):
    pattern = re.compile(r"\b" + re.escape(name) + r'\s*=\s*"([^"]*)"')
    for header in sorted((REPO / "src").rglob("*.h")):
        found = pattern.search(header.read_text())
        if found:
            return found.group(1)
    raise SystemExit(f"compare.py: constant {name} not found under src/")


def full_fen(fen):
    # Some peers insist on the two move counters.
    return fen if len(fen.split()) >= 6 else fen + " 0 1"


# ---------------------------------------------------------------------------------------------
# A UCI engine as a child process.

def peak_rss_kb(pid):
    """Peak resident set of a running process. Read from /proc: the rusage of a child spawned
    from Python also counts the Python process image it replaced, so it overstates."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class Engine:
    def __init__(self, name, argv):
        self.name = name
        self.argv = argv
        self.options = {}  # name -> (type, rest of the option line)
        self.id_name = ""
        self.peak_kb = None
        try:
            self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL, text=True, bufsize=1,
                                         errors="replace")
        except OSError as error:
            raise EngineError(f"{name}: cannot start {shlex.join(argv)}: {error}")
        self.lines = queue.Queue()
        threading.Thread(target=self._pump, daemon=True).start()

    def _pump(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\r\n"))
        self.lines.put(None)

    def send(self, line):
        try:
            self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            raise EngineError(f"{self.name}: engine closed its input")

    def read_until(self, done, timeout):
        """Lines up to and including the first for which done(line) holds."""
        deadline = time.monotonic() + timeout
        seen = []
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise EngineError(f"{self.name}: no reply within {timeout:.1f} s")
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise EngineError(f"{self.name}: engine exited")
            seen.append(line)
            if done(line):
                return seen

    def handshake(self, timeout=10.0):
        self.send("uci")
        for line in self.read_until(lambda l: l.strip() == "uciok", timeout):
            if line.startswith("id name "):
                self.id_name = line[8:].strip()
            found = re.match(r"option\s+name\s+(.*?)\s+type\s+(\w+)(.*)", line)
            if found:
                self.options[found.group(1)] = (found.group(2), found.group(3))

    def ready(self, timeout=30.0):
        self.send("isready")
        self.read_until(lambda l: l.strip() == "readyok", timeout)

    def find_option(self, pattern, kind):
        for name, (option_type, _) in self.options.items():
            if option_type == kind and pattern.match(name):
                return name
        return None

    def configure(self, hash_mb):
        """One thread, the given hash, no book. Returns what was set, for the report."""
        chosen = {}
        threads = self.find_option(THREAD_OPTION, "spin")
        if threads:
            self.send(f"setoption name {threads} value 1")
            chosen["threads"] = f"{threads}=1"
        else:
            chosen["threads"] = "(none: single-threaded)"
        hash_name = self.find_option(HASH_OPTION, "spin")
        if hash_name:
            value = clamp_spin(self.options[hash_name][1], hash_mb)
            self.send(f"setoption name {hash_name} value {value}")
            chosen["hash"] = f"{hash_name}={value}"
        else:
            chosen["hash"] = "(none)"
        book = self.find_option(BOOK_OPTION, "check")
        if book:
            self.send(f"setoption name {book} value false")
            chosen["book"] = f"{book}=false"
        else:
            chosen["book"] = "(none: no book option)"
        return chosen

    def close(self):
        if self.proc.poll() is None:
            self.peak_kb = peak_rss_kb(self.proc.pid)
            try:
                self.send("quit")
            except EngineError:
                pass
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def clamp_spin(rest, value):
    low = re.search(r"\bmin\s+(-?\d+)", rest)
    high = re.search(r"\bmax\s+(-?\d+)", rest)
    if low:
        value = max(value, int(low.group(1)))
    if high:
        value = min(value, int(high.group(1)))
    return value


def parse_info(line):
    """The integer fields of an info line (nodes, time, nps, depth), or None."""
    if not line.startswith("info"):
        return None
    words = line.split()
    fields = {}
    i = 1
    while i < len(words):
        word = words[i]
        if word in ("string", "pv", "currmove"):
            break
        if word in ("nodes", "time", "nps", "depth") and i + 1 < len(words):
            try:
                fields[word] = int(words[i + 1])
            except ValueError:
                pass
            i += 2
            continue
        i += 1
    return fields if "nodes" in fields else None


def search_position(engine, fen, go, wait_s, stop_after=None):
    """Runs one go command and returns (nodes, ms) from the last info line that has nodes.
    The time is the engine's own: the line's time field, else nodes / nps, else wall clock."""
    engine.send(f"position fen {full_fen(fen)}")
    engine.ready()
    started = time.monotonic()
    engine.send(go)
    if stop_after is not None:
        time.sleep(stop_after)
        engine.send("stop")
    try:
        lines = engine.read_until(lambda l: l.startswith("bestmove"), wait_s)
    except EngineError:
        engine.send("stop")
        lines = engine.read_until(lambda l: l.startswith("bestmove"), 5.0)
    wall_ms = (time.monotonic() - started) * 1000.0
    last = None
    for line in lines:
        fields = parse_info(line)
        if fields:
            last = fields
    if last is None:
        raise EngineError(f"{engine.name}: no info line with nodes for {fen}")
    if "time" in last:
        ms = last["time"]
    elif last.get("nps", 0) > 0:
        ms = last["nodes"] * 1000.0 / last["nps"]
    else:
        ms = wall_ms
    return last["nodes"], ms


def measure_uci_engine(name, argv, positions, movetime_ms, hash_mb, infinite=False):
    """Total nodes and milliseconds over the positions, the options used and the peak memory."""
    engine = Engine(name, argv)
    try:
        engine.handshake()
        chosen = engine.configure(hash_mb)
        engine.send("ucinewgame")
        engine.ready()
        total_nodes = 0
        total_ms = 0.0
        wait_s = movetime_ms / 1000.0 + max(5.0, movetime_ms / 1000.0)
        for fen in positions:
            if infinite:
                nodes, ms = search_position(engine, fen, "go infinite", wait_s, movetime_ms / 1000.0)
            else:
                nodes, ms = search_position(engine, fen, f"go movetime {movetime_ms}", wait_s)
            total_nodes += nodes
            total_ms += ms
    finally:
        engine.close()
    return {"id": engine.id_name, "nodes": total_nodes, "ms": total_ms, "options": chosen,
            "peak_kb": engine.peak_kb}


# ---------------------------------------------------------------------------------------------
# quellark's own tools.

def run_tool(argv, timeout):
    """Runs a tool, returning (stdout, stderr, peak resident KB)."""
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    peak = None

    def sample():
        nonlocal peak
        while proc.poll() is None:
            value = peak_rss_kb(proc.pid)
            if value is not None:
                peak = max(peak or 0, value)
            time.sleep(0.005)

    sampler = threading.Thread(target=sample, daemon=True)
    sampler.start()
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        raise EngineError(f"{argv[0]}: no result within {timeout} s")
    sampler.join()
    if proc.returncode != 0:
        raise EngineError(f"{shlex.join(argv)} exited with {proc.returncode}: {err.strip()}")
    return out, err, peak


def run_quellark_bench(tools, depth, expected_positions):
    out, _, peak = run_tool([str(tools / "quellark-bench"), str(depth)], timeout=3600)
    nodes = int(re.search(r"^Nodes searched: (\d+)", out, re.M).group(1))
    nps = int(re.search(r"^Nodes/second: (\d+)", out, re.M).group(1))
    ms = int(re.search(r"^Time \(ms\): (\d+)", out, re.M).group(1))
    infos = len(re.findall(r"^info ", out, re.M))
    if infos != expected_positions:
        print(f"warning: quellark-bench printed {infos} info lines for {expected_positions} "
              f"positions read from the source; the binary may be stale", file=sys.stderr)
    return {"nodes": nodes, "ms": ms, "nps": nps, "peak_kb": peak}


def run_quellark_perft(tools, fen, depth):
    out, err, _ = run_tool([str(tools / "quellark-perft"), str(depth), fen], timeout=3600)
    nodes = int(re.search(r"^Nodes searched: (\d+)", out, re.M).group(1))
    timing = re.search(r"Time: ([\d.]+) s, ([\d.]+) nodes/second", err)
    return nodes, float(timing.group(1))


def stockfish_perft(argv, fen, depth, runs):
    engine = Engine("stockfish", argv)
    try:
        engine.handshake()
        best = None
        nodes = None
        for _ in range(runs):
            engine.send(f"position fen {full_fen(fen)}")
            engine.ready()
            started = time.perf_counter()
            engine.send(f"go perft {depth}")
            lines = engine.read_until(lambda l: l.startswith("Nodes searched"), 3600)
            seconds = time.perf_counter() - started
            nodes = int(lines[-1].split(":")[1])
            best = seconds if best is None else min(best, seconds)
        return nodes, best
    finally:
        engine.close()


def spawn_and_wait_for(argv, request, reply):
    """Starts argv, writes request and returns (milliseconds until a line equal to reply has
    been read, pid, stdin fd, stdout fd). posix_spawn on raw pipes keeps the measuring
    overhead near the cost of starting any program."""
    child_in, to_child = os.pipe()
    from_child, child_out = os.pipe()
    devnull = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, child_in, 0), (os.POSIX_SPAWN_DUP2, child_out, 1),
               (os.POSIX_SPAWN_DUP2, devnull, 2)]
    started = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    os.write(to_child, request)
    buffer = b""
    try:
        while True:
            chunk = os.read(from_child, 65536)
            if not chunk:
                raise EngineError(f"{argv[0]}: exited before {reply.decode().strip()}")
            buffer += chunk
            lines = buffer.split(b"\n")
            if any(line.strip() == reply.strip() for line in lines[:-1]):
                break
        elapsed = (time.perf_counter() - started) * 1000.0
    finally:
        for fd in (child_in, child_out, devnull):
            os.close(fd)
    return elapsed, pid, to_child, from_child


def startup_times(argv, runs, request=b"uci\n", reply=b"uciok", quit=b"quit\n"):
    """Milliseconds from process start to the reply line, one per run, and the largest peak
    resident set seen at that moment."""
    times = []
    peak = 0
    for _ in range(runs):
        elapsed, pid, to_child, from_child = spawn_and_wait_for(argv, request, reply)
        times.append(elapsed)
        peak = max(peak, peak_rss_kb(pid) or 0)
        try:
            os.write(to_child, quit)
        except BrokenPipeError:
            pass
        os.close(to_child)
        deadline = time.monotonic() + 5
        while os.waitpid(pid, os.WNOHANG) == (0, 0):
            if time.monotonic() > deadline:
                os.kill(pid, 9)
                os.waitpid(pid, 0)
                break
            time.sleep(0.001)
        os.close(from_child)
    return times, peak


def quellark_search_peak(tools, seconds):
    """Peak memory of a UCI session with one search of the given length."""
    engine = Engine("quellark", [str(tools / "quellark")])
    try:
        engine.handshake()
        engine.send("position startpos")
        engine.ready()
        engine.send("go infinite")
        time.sleep(seconds)
        engine.send("stop")
        engine.read_until(lambda l: l.startswith("bestmove"), 10)
    finally:
        engine.close()
    return engine.peak_kb


def callgrind_instructions(argv):
    """Total instructions executed (Ir) under callgrind, and the program's stdout."""
    with tempfile.TemporaryDirectory(prefix="quellark-callgrind-") as tmp:
        proc = subprocess.run(["valgrind", "--tool=callgrind",
                               f"--callgrind-out-file={tmp}/callgrind.out"] + argv,
                              capture_output=True, text=True, timeout=3600)
    if proc.returncode != 0:
        raise EngineError(f"valgrind {shlex.join(argv)} exited with {proc.returncode}")
    collected = re.search(r"Collected\s*:\s*(\d+)", proc.stderr)
    if not collected:
        raise EngineError("valgrind printed no instruction count")
    return int(collected.group(1)), proc.stdout


# ---------------------------------------------------------------------------------------------
# Output.

def table(headers, rows, right=()):
    cells = [headers] + [[str(c) for c in row] for row in rows]
    widths = [max(len(row[i]) for row in cells) for i in range(len(headers))]

    def line(row):
        parts = [row[i].rjust(widths[i]) if i in right else row[i].ljust(widths[i])
                 for i in range(len(row))]
        return "| " + " | ".join(parts) + " |"

    out = [line(headers), "|" + "|".join(("-" * (w + 1) + ":") if i in right else "-" * (w + 2)
                                         for i, w in enumerate(widths)) + "|"]
    out += [line(row) for row in cells[1:]]
    print("\n".join(out))


def grouped(number):
    return f"{number:,.0f}"


def kb(value):
    return f"{value / 1024:.1f} MB" if value else "n/a"


def cpu_model():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def find_peers(wanted):
    """[(name, argv)] of the peers that are installed, and the names that are missing."""
    found, missing = [], []
    known = {name: (package, commands) for name, package, commands in PEERS}
    for entry in wanted:
        if "=" in entry:  # name=command line, for an engine not in the list
            name, command = entry.split("=", 1)
            argv = shlex.split(command)
            path = shutil.which(argv[0], path=SEARCH_PATH)
            (found.append((name, [path] + argv[1:])) if path else missing.append(name))
            continue
        if entry not in known:
            raise SystemExit(f"compare.py: unknown engine {entry!r}; known: "
                             f"{', '.join(known)} (or name=command)")
        package, commands = known[entry]
        for argv in commands:
            path = shutil.which(argv[0], path=SEARCH_PATH)
            if path:
                found.append((entry, [path] + argv[1:]))
                break
        else:
            missing.append(f"{entry} (package {package})")
    return found, missing


def resolve_dir(text):
    path = Path(text)
    if not path.is_absolute() and not path.exists():
        path = REPO / path
    return path.resolve()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quellark-dir", default="build/release",
                        help="directory with quellark, quellark-bench and quellark-perft "
                             "(relative paths are tried in the current directory, then in the "
                             "repository; default build/release)")
    parser.add_argument("--movetime", type=int, default=1000,
                        help="milliseconds per position for the peers and for quellark's "
                             "go infinite run (default 1000)")
    parser.add_argument("--bench-depth", type=int, default=7,
                        help="depth of the quellark-bench run (default 7, the tool's default)")
    parser.add_argument("--reference", choices=("bench", "uci"), default="bench",
                        help="quellark figure the ratios divide: quellark-bench's Nodes/second "
                             "(bench, default) or the go-infinite UCI run (uci)")
    parser.add_argument("--engines", default=",".join(name for name, _, _ in PEERS),
                        help="comma-separated peers to try (default all: %(default)s); "
                             "name=command adds another UCI engine")
    parser.add_argument("--hash", type=int, default=16, help="peers' hash in MB (default 16)")
    parser.add_argument("--skip-peers", action="store_true", help="measure quellark only")
    parser.add_argument("--skip-uci", action="store_true",
                        help="skip quellark's go-infinite UCI run")
    parser.add_argument("--skip-search", action="store_true", help="skip the search table")
    parser.add_argument("--skip-perft", action="store_true", help="skip the perft table")
    parser.add_argument("--perft-runs", type=int, default=1,
                        help="runs per perft measurement; the fastest counts (default 1)")
    parser.add_argument("--skip-startup", action="store_true",
                        help="skip start-up time and memory")
    parser.add_argument("--startup-runs", type=int, default=50,
                        help="runs for the start-up median (default 50)")
    parser.add_argument("--startup-peers", action="store_true",
                        help="also time the peers' start-up (off by default)")
    parser.add_argument("--callgrind", action="store_true",
                        help="also count instructions per node with valgrind --tool=callgrind")
    parser.add_argument("--callgrind-depth", type=int, default=5,
                        help="quellark-bench depth under callgrind (default 5)")
    parser.add_argument("--callgrind-perft-depth", type=int, default=5,
                        help="quellark-perft depth on the start position under callgrind "
                             "(default 5; 0 skips it)")
    parser.add_argument("--pin", type=int, metavar="CPU",
                        help="run this script and every engine on one processor")
    args = parser.parse_args()

    tools = resolve_dir(args.quellark_dir)
    for tool in ("quellark", "quellark-bench", "quellark-perft"):
        if not os.access(tools / tool, os.X_OK):
            raise SystemExit(f"compare.py: {tools / tool} not found; build the engine first "
                             f"(cmake --preset release && cmake --build --preset release)")
    if args.pin is not None:
        os.sched_setaffinity(0, {args.pin})

    positions = read_bench_positions(REPO / "tools" / "bench.cpp")
    peers, missing = ([], []) if args.skip_peers else find_peers(
        [e.strip() for e in args.engines.split(",") if e.strip()])
    stockfish = next((argv for name, argv in peers if name == "stockfish"), None)
    if stockfish is None and not args.skip_perft:
        stockfish = next((argv for name, argv in find_peers(["stockfish"])[0]), None)

    print("# quellark speed comparison")
    print()
    print(f"- date: {datetime.datetime.now().astimezone().isoformat(timespec='seconds')}")
    print(f"- CPU: {cpu_model()} ({os.cpu_count()} logical processors"
          f"{', pinned to ' + str(args.pin) if args.pin is not None else ''})")
    load = os.getloadavg() if hasattr(os, "getloadavg") else None
    if load:
        print(f"- load average at start: {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}")
    print(f"- kernel: {platform.system()} {platform.release()}; Python {platform.python_version()}")
    print(f"- quellark binaries: {tools}")
    print(f"- command: {shlex.join([sys.argv[0]] + sys.argv[1:])}")
    print(f"- bench positions: {len(positions)}, read from tools/bench.cpp")
    if missing:
        print(f"- peers not installed (skipped): {', '.join(missing)}")
    print(flush=True)

    failures = []

    if not args.skip_search:
        rows = []
        options = []
        bench = run_quellark_bench(tools, args.bench_depth, len(positions))
        results = [(f"quellark-bench (depth {args.bench_depth})", "", bench["nodes"], bench["ms"],
                    bench["nps"], bench["peak_kb"])]
        uci = None
        if not args.skip_uci:
            try:
                uci = measure_uci_engine("quellark", [str(tools / "quellark")], positions,
                                         args.movetime, args.hash, infinite=True)
                results.append((f"quellark (go infinite, {args.movetime} ms)", uci["id"],
                                uci["nodes"], uci["ms"], uci["nodes"] * 1000 / max(uci["ms"], 1),
                                uci["peak_kb"]))
            except EngineError as error:
                failures.append(str(error))
        if args.reference == "uci" and uci is None:
            raise SystemExit("compare.py: --reference uci needs the UCI run")
        reference = results[0][4] if args.reference == "bench" else results[-1][4]
        for name, argv in peers:
            print(f"searching with {name} ...", file=sys.stderr, flush=True)
            try:
                peer = measure_uci_engine(name, argv, positions, args.movetime, args.hash)
            except EngineError as error:
                failures.append(str(error))
                continue
            results.append((name, peer["id"], peer["nodes"], peer["ms"],
                            peer["nodes"] * 1000 / max(peer["ms"], 1), peer["peak_kb"]))
            options.append((name, shlex.join(argv), *peer["options"].values()))
        for name, ident, nodes, ms, nps, peak in results:
            rows.append((name, ident, grouped(nodes), grouped(ms), grouped(nps),
                         f"{reference / nps:.2f}" if nps else "n/a", kb(peak)))
        reference_name = results[0][0] if args.reference == "bench" else results[1][0]
        print(f"## Search: nodes per second on the {len(positions)} bench positions")
        print()
        print(f"Peers: one thread, {args.hash} MB hash, no book, go movetime {args.movetime} per "
              f"position; nodes and time from each engine's last info line per position. "
              f"Ratio = {reference_name} nodes/second / engine nodes/second.")
        print()
        table(["engine", "id", "nodes", "time (ms)", "nodes/second", "quellark / engine",
               "peak memory"], rows, right={2, 3, 4, 5, 6})
        print()
        fastest = max((r for r in results if not r[0].startswith("quellark")),
                      key=lambda r: r[4], default=None)
        if fastest:
            print(f"Fastest peer: {fastest[0]}, {grouped(fastest[4])} nodes/second; quellark "
                  f"reaches {reference / fastest[4]:.2f} times that.")
            print()
        if options:
            print("Options set:")
            print()
            table(["engine", "command", "threads", "hash", "book"], options)
            print()
        sys.stdout.flush()

    if not args.skip_perft:
        rows = []
        for label, fen, depth in PERFT_POSITIONS:
            print(f"perft {label} depth {depth} ...", file=sys.stderr, flush=True)
            q_best = None
            for _ in range(max(1, args.perft_runs)):
                q_nodes, q_seconds = run_quellark_perft(tools, fen, depth)
                q_best = q_seconds if q_best is None else min(q_best, q_seconds)
            row = [label, str(depth), grouped(q_nodes), f"{q_best:.3f}", grouped(q_nodes / q_best)]
            if stockfish:
                try:
                    s_nodes, s_seconds = stockfish_perft(stockfish, fen, depth,
                                                         max(1, args.perft_runs))
                    row += [grouped(s_nodes), f"{s_seconds:.3f}", grouped(s_nodes / s_seconds),
                            f"{(q_nodes / q_best) / (s_nodes / s_seconds):.2f}",
                            "yes" if s_nodes == q_nodes else "NO"]
                except EngineError as error:
                    failures.append(str(error))
                    row += ["n/a"] * 5
            else:
                row += ["not installed"] + ["n/a"] * 4
            rows.append(row)
        print("## Perft: leaves per second")
        print()
        print("quellark-perft time from its own report; stockfish's go perft timed by wall clock "
              "from the command to its \"Nodes searched\" line.")
        print()
        table(["position", "depth", "quellark leaves", "s", "leaves/second", "stockfish leaves",
               "s", "leaves/second", "quellark / stockfish", "same count"], rows,
              right={1, 2, 3, 4, 5, 6, 7, 8})
        print()
        sys.stdout.flush()

    if not args.skip_startup:
        print("start-up ...", file=sys.stderr, flush=True)
        rows = []
        targets = [("quellark", [str(tools / "quellark")])]
        if args.startup_peers:
            targets += peers
        for name, argv in targets:
            try:
                times, peak = startup_times(argv, args.startup_runs)
            except EngineError as error:
                failures.append(str(error))
                continue
            rows.append((name, f"{statistics.median(times):.3f}", f"{min(times):.3f}",
                         f"{max(times):.3f}", kb(peak)))
        # The cost of starting any program from here, to read the figures above against.
        cat = shutil.which("cat")
        if cat:
            times, _ = startup_times([cat], args.startup_runs, b"uciok\n", b"uciok", b"")
            rows.append(("(floor: cat echoing a line)", f"{statistics.median(times):.3f}",
                         f"{min(times):.3f}", f"{max(times):.3f}", ""))
        print(f"## Start-up: process start to \"uciok\" ({args.startup_runs} runs)")
        print()
        table(["engine", "median ms", "min ms", "max ms", "peak memory"], rows,
              right={1, 2, 3, 4})
        print()
        try:
            search_peak = quellark_search_peak(tools, args.movetime / 1000.0)
            print(f"Peak memory (VmHWM) of a quellark UCI session with one "
                  f"{args.movetime} ms search: {kb(search_peak)}")
        except EngineError as error:
            failures.append(str(error))
        print()
        sys.stdout.flush()

    if args.callgrind:
        if not shutil.which("valgrind"):
            failures.append("valgrind not installed (package valgrind): no instruction counts")
        else:
            print("callgrind ...", file=sys.stderr, flush=True)
            rows = []
            try:
                ir, out = callgrind_instructions([str(tools / "quellark-bench"),
                                                  str(args.callgrind_depth)])
                nodes = int(re.search(r"^Nodes searched: (\d+)", out, re.M).group(1))
                rows.append((f"quellark-bench {args.callgrind_depth}", grouped(ir),
                             grouped(nodes), "search nodes", f"{ir / nodes:.1f}"))
                if args.callgrind_perft_depth > 0:
                    ir, out = callgrind_instructions([str(tools / "quellark-perft"),
                                                      str(args.callgrind_perft_depth)])
                    nodes = int(re.search(r"^Nodes searched: (\d+)", out, re.M).group(1))
                    rows.append((f"quellark-perft {args.callgrind_perft_depth}", grouped(ir),
                                 grouped(nodes), "perft leaves", f"{ir / nodes:.1f}"))
            except EngineError as error:
                failures.append(str(error))
            if rows:
                print("## Instructions per node (valgrind --tool=callgrind, total Ir)")
                print()
                table(["run", "instructions", "count", "of", "instructions each"], rows,
                      right={1, 2, 4})
                print()

    if failures:
        print("Problems:")
        for failure in failures:
            print(f"- {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
