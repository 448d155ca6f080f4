#!/usr/bin/env python3
"""Download benchmark: our engine against aria2c on the same mirrors, side by side.

Everything runs in a private network namespace on loopback: five mirrors on
127.0.0.2 to 127.0.0.6. Needs root.

Throttled scenarios (clean, stall, corrupt, both): a 20,377,688-byte package served
by five test mirrors (tests/fixtures/mirror.py); tc caps each mirror at 2,000,000
bytes/s (HTB class per mirror source address, egress on lo). Faults: one mirror
stalls after 2,000,000 bytes with its sockets kept open; one mirror damages the first
whole 1 MiB-aligned chunk it sends to the client (--corrupt-first-chunk: whichever
chunk that is, so it fires for both tools and the times compare two repairs); both
faults at once. Mirrors are started afresh for every run.

large: a 256 MiB package from five unthrottled nginx mirrors (much faster than
mirror.py); our engine, aria2c and one curl stream (no verification). Per tool: wall
time, CPU time (user + sys) and peak resident memory of the child (wait4), medians
over the runs, and ratios to aria2c.

resume: the throttled package at a quarter of the rate (500,000 bytes/s per mirror,
mirror.py's own --throttle: with tc a mirror would hand the whole package to its socket
buffers at once, and the kill would find it "sent"); each tool is killed (SIGKILL) once
the mirrors have sent about half of the package (loopback transmit counter), then run again on the same output folder; aria2c keeps
its control file (saved every second) and runs again with -c. Per tool: the package
bytes the mirrors served over both runs, over the package size, and whether the
second run succeeded with the right digest.

Per scenario: one warm-up run of each tool (not for resume), then interleaved
rounds (--pairs), the tools' order rotating. --baseline-driver adds a second build
of the driver as the tool "engine-before", so before/after figures come from one run.

Over-fetch counts the package bytes the mirrors handed to the kernel (their request
logs), over the package size; bytes still queued when a client hangs up count too.

Usage (normally through build/bench-download):
  download.py --driver PATH [--baseline-driver PATH] [--pairs N]
              [--scenarios clean,stall,corrupt,both,large,resume] [--ping] [--trace] [--keep DIR]
"""

import argparse
import hashlib
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MIRROR = os.path.join(ROOT, "tests", "fixtures", "mirror.py")
MAKE_PACKAGE = os.path.join(ROOT, "tests", "fixtures", "make_package.py")
NGINX = "/usr/sbin/nginx"

SIZE = 20377688
CHUNK = 1048576
LARGE_SIZE = 256 * CHUNK
MIRRORS = ["127.0.0.%d" % i for i in range(2, 7)]
PORT = 8080
RATE = 2000000                       # bytes/s per mirror
IDEAL = SIZE / (RATE * len(MIRRORS))  # 2.038 s
# resume: mirror.py throttles itself (tc would let a mirror queue the whole package in
# socket buffers at once, and the log would count it as sent); at a quarter of RATE the
# kill lands at half more precisely.
RESUME_RATE = RATE // 4
KILL_AT = 0.5                        # share of the package sent when resume kills a tool
STALL_MIRROR = 1                     # 127.0.0.3
STALL_AFTER = 2000000
CORRUPT_MIRROR = 3                   # 127.0.0.5
THROTTLED = ["clean", "stall", "corrupt", "both"]
SCENARIOS = THROTTLED + ["large", "resume"]
RUN_TIMEOUT = 120
FLAG = "1 ok"

ENGINES = ("ours", "engine-before")


def fail(message, code=2):
    print("bench-download: " + message, file=sys.stderr)
    sys.exit(code)


def run(argv, check=True):
    result = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if check and result.returncode != 0:
        fail("%s failed: %s" % (" ".join(argv), result.stderr.strip()))
    return result


def set_up_network(rate):
    """Loopback up; with a rate, one HTB class of that rate per mirror, chosen by source
    address; without, no queueing discipline at all."""
    run(["ip", "link", "set", "lo", "up"])
    run(["tc", "qdisc", "del", "dev", "lo", "root"], check=False)
    if not rate:
        return
    run(["tc", "qdisc", "add", "dev", "lo", "root", "handle", "1:", "htb", "default", "99"])
    run(["tc", "class", "add", "dev", "lo", "parent", "1:", "classid", "1:99", "htb", "rate", "100gbit"])
    for index, host in enumerate(MIRRORS):
        classid = "1:%d" % (10 + index)
        bits = "%dbit" % (rate * 8)
        run(["tc", "class", "add", "dev", "lo", "parent", "1:", "classid", classid, "htb",
             "rate", bits, "ceil", bits])
        run(["tc", "filter", "add", "dev", "lo", "parent", "1:", "protocol", "ip", "prio", "1", "u32",
             "match", "ip", "src", host + "/32", "flowid", classid])


def loopback_sent():
    """Bytes sent on lo in this namespace so far (all of its traffic: the mirrors' answers
    and, a small share, requests and acknowledgements)."""
    with open("/proc/self/net/dev", encoding="ascii") as table:
        for line in table:
            name, _, counters = line.partition(":")
            if name.strip() == "lo":
                return int(counters.split()[8])
    return 0


def read_log(path):
    entries = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as lines:
            for line in lines:
                entries.append(json.loads(line))
    return entries


class Mirrors:
    """The five mirror.py mirrors of one run, with the faults of a scenario."""

    def __init__(self, work, package, scenario, tag):
        self.processes = []
        self.logs = []
        for index, host in enumerate(MIRRORS):
            log = os.path.join(work, "logs", "%s-%s.jsonl" % (tag, host))
            if os.path.exists(log):
                os.unlink(log)
            argv = [sys.executable, "-u", MIRROR, "--file", package, "--host", host, "--port", str(PORT),
                    "--flag", FLAG, "--log", log]
            if index == STALL_MIRROR and scenario in ("stall", "both"):
                argv += ["--stall-after", str(STALL_AFTER)]
            if index == CORRUPT_MIRROR and scenario in ("corrupt", "both"):
                argv += ["--corrupt-first-chunk"]
            if scenario == "resume":
                argv += ["--throttle", str(RESUME_RATE)]
            self.processes.append(subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                                   text=True))
            self.logs.append(log)
        for process in self.processes:
            line = process.stdout.readline()
            if not line.startswith("LISTENING"):
                self.stop()
                fail("a mirror did not start")

    def stop(self):
        for process in self.processes:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in self.processes:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def requests(self):
        """Per mirror, the package GETs it logged."""
        return [[entry for entry in read_log(log)
                 if entry["path"].startswith("/download/") and entry["method"] == "GET"] for log in self.logs]


NGINX_CONF = """worker_processes 1;
daemon off;
user root;
pid {run}/nginx.pid;
error_log {run}/error.log warn;
events {{ worker_connections 256; }}
http {{
  log_format bench escape=json '{{"addr":"$server_addr","method":"$request_method","path":"$uri",'
                               '"range":"$http_range","status":$status,"bytes":$body_bytes_sent}}';
  access_log {log} bench;
  client_body_temp_path {run}/body;
  proxy_temp_path {run}/proxy;
  fastcgi_temp_path {run}/fastcgi;
  uwsgi_temp_path {run}/uwsgi;
  scgi_temp_path {run}/scgi;
  default_type application/octet-stream;
  sendfile on;
  tcp_nopush on;
  server {{
{listen}
    root {root};
    location = /flag.php {{ default_type text/plain; return 200 "{flag}"; }}
    location /download/ {{ }}
  }}
}}
"""


class NginxMirrors:
    """The five mirrors of one large run: one nginx listening on the five addresses,
    serving the package with byte ranges (nginx's static files) and /flag.php."""

    def __init__(self, work, www, tag):
        self.run_dir = os.path.join(work, "nginx")
        os.makedirs(self.run_dir, exist_ok=True)
        self.log = os.path.join(work, "logs", "%s-nginx.jsonl" % tag)
        if os.path.exists(self.log):
            os.unlink(self.log)
        conf = os.path.join(self.run_dir, "nginx.conf")
        listen = "\n".join("    listen %s:%d;" % (host, PORT) for host in MIRRORS)
        with open(conf, "w", encoding="utf-8") as out:
            out.write(NGINX_CONF.format(run=self.run_dir, log=self.log, listen=listen, root=www, flag=FLAG))
        self.process = subprocess.Popen([NGINX, "-p", self.run_dir, "-c", conf, "-e", os.path.join(self.run_dir,
                                         "error.log")], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        for host in MIRRORS:
            while True:
                try:
                    socket.create_connection((host, PORT), timeout=1).close()
                    break
                except OSError:
                    if self.process.poll() is not None or time.monotonic() > deadline:
                        self.stop()
                        fail("nginx did not start (see %s/error.log)" % self.run_dir)
                    time.sleep(0.02)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGQUIT)  # graceful: finishes and logs what runs
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def requests(self):
        result = [[] for _ in MIRRORS]
        for entry in read_log(self.log):
            if entry["path"].startswith("/download/") and entry["method"] == "GET" and entry["addr"] in MIRRORS:
                result[MIRRORS.index(entry["addr"])].append(entry)
        return result


def timed(argv, out_file, kill_when=None):
    """Runs argv; kills it (SIGKILL) once kill_when() is true. Returns wall seconds, CPU
    seconds (user + sys), peak RSS in MB (wait4), exit status and whether it was killed."""
    start = time.monotonic()
    process = subprocess.Popen(argv, stdout=out_file, stderr=subprocess.STDOUT)
    deadline = start + RUN_TIMEOUT
    killed = False
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid == process.pid:
            break
        if time.monotonic() > deadline or (kill_when is not None and kill_when()):
            killed = kill_when is not None and time.monotonic() <= deadline
            process.kill()
            pid, status, usage = os.wait4(process.pid, 0)
            break
        time.sleep(0.005)
    wall = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    return {"wall": wall, "cpu": usage.ru_utime + usage.ru_stime, "rss": usage.ru_maxrss / 1024.0,
            "status": process.returncode, "killed": killed}


def file_md5(path):
    digest = hashlib.md5()
    try:
        with open(path, "rb") as data:
            for block in iter(lambda: data.read(1 << 20), b""):
                digest.update(block)
    except OSError:
        return ""
    return digest.hexdigest().upper()


class Package:
    """One test package with its descriptor, Metalink and whole-file digest."""

    def __init__(self, work, stem, path, size, seed):
        self.path = path
        self.size = size
        self.descriptor = os.path.join(work, stem + ".xml")
        self.metalink = os.path.join(work, stem + ".meta4")
        self.urls = ["http://%s:%d/download/pkg.exe" % (host, PORT) for host in MIRRORS]
        digests = os.path.join(work, stem + ".md5")
        argv = [sys.executable, MAKE_PACKAGE, path, "--size", str(size), "--seed", str(seed),
                "--name", "pkg.exe", "--descriptor", self.descriptor, "--metalink", self.metalink,
                "--digests", digests]
        for url in self.urls:
            argv += ["--url", url]
        run(argv)
        with open(digests, encoding="ascii") as lines:
            self.whole_md5 = lines.readline().strip()
        os.unlink(digests)


def fraction(part, whole):
    return part / whole if whole else 0.0


class Bench:
    def __init__(self, options, work):
        self.options = options
        self.work = work
        os.makedirs(os.path.join(work, "logs"), exist_ok=True)
        self.engines = {"ours": options.driver}
        if options.baseline_driver:
            self.engines["engine-before"] = options.baseline_driver
        self.package = None
        self.large = None
        if any(s in THROTTLED or s == "resume" for s in options.scenarios):
            self.package = Package(work, "pkg", os.path.join(work, "pkg.exe"), SIZE, 20377688)
        if "large" in options.scenarios:
            www = os.path.join(work, "www", "download")
            os.makedirs(www, exist_ok=True)
            self.large = Package(work, "large", os.path.join(www, "pkg.exe"), LARGE_SIZE, 268435456)
        self.counter = 0

    def tools(self, scenario):
        names = list(self.engines) + ["aria2c"]
        if scenario == "large":
            names.append("curl")
        return names

    def command(self, tool, package, out_dir, resume=None):
        """resume: None outside the resume scenario, else 1 (the run that is killed) or 2."""
        target = os.path.join(out_dir, "pkg.exe")
        if tool in self.engines:
            argv = [self.engines[tool], package.descriptor, target, "--timeout", str(RUN_TIMEOUT - 5)]
            if not self.options.ping:
                argv.append("--no-ping")
            if self.options.trace:
                argv.append("--trace")
            return argv
        if tool == "curl":
            return ["curl", "--silent", "--show-error", "--fail", "-o", target, package.urls[0]]
        argv = ["aria2c", "--no-conf=true", "-s10", "-x2", "-k1M", "-t6", "--file-allocation=none",
                "--summary-interval=0", "--console-log-level=warn", "--download-result=hide",
                "--allow-overwrite=true", "--auto-file-renaming=false"]
        if resume is not None:
            argv.append("--auto-save-interval=1")  # the control file a kill finds is at most 1 s old
        if resume == 2:
            argv.append("-c")
        return argv + ["-d", out_dir, "-M", package.metalink]

    def next_tag(self, scenario, tool):
        self.counter += 1
        return "%03d-%s-%s" % (self.counter, scenario, tool)

    def out_dir(self, tool):
        path = os.path.join(self.work, "out-" + tool)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        return path

    def timed_run(self, tool, package, out_dir, tag, resume=None, kill_when=None):
        with open(os.path.join(self.work, "logs", tag + ".out"), "w") as output:
            return timed(self.command(tool, package, out_dir, resume), output, kill_when)

    def run_throttled(self, tool, scenario):
        tag = self.next_tag(scenario, tool)
        out_dir = self.out_dir(tool)
        mirrors = Mirrors(self.work, self.package.path, scenario, tag)
        try:
            result = self.timed_run(tool, self.package, out_dir, tag)
        finally:
            mirrors.stop()
        requests = mirrors.requests()
        sent = sum(entry["bytes"] for entries in requests for entry in entries)
        # The fault fired when the corrupting mirror sent its damaged byte; then count
        # the responses (every mirror) that carried bytes of the damaged chunk: the
        # first one, and one more per fetch of the repair.
        flipped = [entry["flipped"] for entry in requests[CORRUPT_MIRROR] if "flipped" in entry]
        bad_chunk_requests = 0
        if flipped:
            chunk_start = flipped[0] // CHUNK * CHUNK
            bad_chunk_requests = sum(1 for entries in requests for entry in entries
                                     if entry["start"] < chunk_start + CHUNK
                                     and entry["start"] + entry["bytes"] > chunk_start)
        correct = file_md5(os.path.join(out_dir, "pkg.exe")) == self.package.whole_md5
        result.update(overfetch=sent / SIZE, bad_chunk_requests=bad_chunk_requests, fault_fired=bool(flipped),
                      correct=correct and result["status"] == 0)
        return result

    def run_large(self, tool):
        tag = self.next_tag("large", tool)
        out_dir = self.out_dir(tool)
        mirrors = NginxMirrors(self.work, os.path.dirname(os.path.dirname(self.large.path)), tag)
        try:
            result = self.timed_run(tool, self.large, out_dir, tag)
        finally:
            mirrors.stop()
        sent = sum(entry["bytes"] for entries in mirrors.requests() for entry in entries)
        correct = file_md5(os.path.join(out_dir, "pkg.exe")) == self.large.whole_md5
        shutil.rmtree(out_dir, ignore_errors=True)
        result.update(overfetch=sent / LARGE_SIZE, correct=correct and result["status"] == 0)
        return result

    def run_resume(self, tool):
        """Killed at about half, then run again on the same output folder."""
        out_dir = self.out_dir(tool)
        served = []
        runs = []
        for attempt in (1, 2):
            tag = self.next_tag("resume", "%s-%d" % (tool, attempt))
            mirrors = Mirrors(self.work, self.package.path, "resume", tag)
            kill_when = None
            if attempt == 1:
                threshold = loopback_sent() + KILL_AT * SIZE
                kill_when = lambda: loopback_sent() >= threshold  # noqa: E731
            try:
                runs.append(self.timed_run(tool, self.package, out_dir, tag, resume=attempt, kill_when=kill_when))
            finally:
                mirrors.stop()
            served.append(sum(entry["bytes"] for entries in mirrors.requests() for entry in entries))
        first, second = runs
        correct = file_md5(os.path.join(out_dir, "pkg.exe")) == self.package.whole_md5
        return {"wall": second["wall"], "cpu": second["cpu"], "rss": max(first["rss"], second["rss"]),
                "status": second["status"], "killed": first["killed"], "first": served[0] / SIZE,
                "second": served[1] / SIZE, "total": sum(served) / SIZE,
                "correct": correct and second["status"] == 0 and first["killed"]}

    def scenario(self, scenario):
        tools = self.tools(scenario)
        results = {tool: [] for tool in tools}
        if scenario == "large":
            once = self.run_large
        elif scenario == "resume":
            once = self.run_resume
        else:
            once = lambda tool: self.run_throttled(tool, scenario)  # noqa: E731
        if scenario != "resume":
            for tool in tools:
                once(tool)  # warm-up, not counted
        for pair in range(self.options.pairs):
            shift = pair % len(tools)
            for tool in tools[shift:] + tools[:shift]:
                result = once(tool)
                results[tool].append(result)
                print("  " + run_line(scenario, tool, pair + 1, result), flush=True)
        return results


def ok_text(result):
    if result["correct"]:
        return "ok"
    if "first" in result and not result["killed"]:
        return "NOT KILLED: ended before half"
    return "WRONG (exit %d)" % result["status"]


def run_line(scenario, tool, number, r):
    head = "%-7s %-13s #%d" % (scenario, tool, number)
    if scenario == "resume":
        return "%s  killed at %.2f  then %.2f  total %.3f  2nd run %6.2f s  %s" % (
            head, r["first"], r["second"], r["total"], r["wall"], ok_text(r))
    line = "%s  %6.2f s  over-fetch %.3f  cpu %5.2f s  rss %6.1f MB  %s" % (
        head, r["wall"], r["overfetch"], r["cpu"], r["rss"], ok_text(r))
    if r.get("fault_fired"):
        line += "  (bad chunk served)"
    return line


def median(runs, key):
    return statistics.median(r[key] for r in runs)


def summarize_throttled(scenario, results):
    """Prints the scenario's medians; returns {tool: time ratio to aria2c}."""
    print("%s:" % scenario)
    walls = {tool: median(runs, "wall") for tool, runs in results.items()}
    for tool, runs in results.items():
        extra = ""
        if tool in ENGINES:
            extra = "  efficiency %.2f" % (IDEAL / walls[tool])
        if scenario in ("corrupt", "both"):
            extra += "  bad chunk served in %d/%d runs; responses with bad-chunk bytes: max %d" % (
                sum(r["fault_fired"] for r in runs), len(runs), max(r["bad_chunk_requests"] for r in runs))
        print("  %-13s median %6.2f s  over-fetch %.3f  cpu %5.2f s  peak rss %6.1f MB  correct %d/%d%s" % (
            tool, walls[tool], median(runs, "overfetch"), median(runs, "cpu"), max(r["rss"] for r in runs),
            sum(r["correct"] for r in runs), len(runs), extra))
    ratios = {tool: walls[tool] / walls["aria2c"] for tool in results if tool in ENGINES}
    for tool, ratio in ratios.items():
        print("  ratio %s/aria2c %.2f" % (tool, ratio))
    return {tool: {"time": ratio} for tool, ratio in ratios.items()}


def summarize_large(results):
    runs = len(results["aria2c"])
    print("large: %d bytes from %d unthrottled nginx mirrors, medians of %d runs (ratios to aria2c)" % (
        LARGE_SIZE, len(MIRRORS), runs))
    print("  %-13s %8s %10s %8s %10s %10s %8s  %6s %6s %6s" % (
        "tool", "time", "rate", "cpu", "peak rss", "over-fetch", "correct", "time", "cpu", "rss"))
    base = {key: median(results["aria2c"], key) for key in ("wall", "cpu", "rss")}
    figures = {}
    for tool, tool_runs in results.items():
        wall, cpu, rss = (median(tool_runs, key) for key in ("wall", "cpu", "rss"))
        ratio = {"time": wall / base["wall"], "cpu": cpu / base["cpu"], "rss": rss / base["rss"], "rss_mb": rss}
        figures[tool] = ratio
        print("  %-13s %6.2f s %5.0f MB/s %6.2f s %7.1f MB %10.3f %5d/%d  %6.2f %6.2f %6.2f" % (
            tool, wall, LARGE_SIZE / wall / 1e6, cpu, rss, median(tool_runs, "overfetch"),
            sum(r["correct"] for r in tool_runs), len(tool_runs), ratio["time"], ratio["cpu"], ratio["rss"]))
    return {tool: figures[tool] for tool in results if tool in ENGINES}


def summarize_resume(results):
    print("resume: SIGKILL once about %.0f %% of the package was sent, then a second run; package bytes "
          "served / package size, medians" % (KILL_AT * 100))
    print("  %-13s %9s %9s %9s %12s %8s" % ("tool", "1st run", "2nd run", "total", "2nd run time", "correct"))
    figures = {}
    for tool, runs in results.items():
        total = median(runs, "total")
        print("  %-13s %9.3f %9.3f %9.3f %10.2f s %5d/%d" % (
            tool, median(runs, "first"), median(runs, "second"), total, median(runs, "wall"),
            sum(r["correct"] for r in runs), len(runs)))
        figures[tool] = {"total": total, "correct": all(r["correct"] for r in runs)}
    return {tool: figures[tool] for tool in results if tool in ENGINES}


# Targets of the engine: (scenario, figure, limit, text).
TARGETS = [
    ("large", "time", 1.0, "time / aria2c"),
    ("large", "cpu", 1.0, "cpu / aria2c"),
    ("large", "rss_mb", 64.0, "peak rss MB"),
    ("resume", "total", 1.10, "bytes served / package"),
    ("clean", "time", 0.97, "time / aria2c"),
    ("stall", "time", 0.4, "time / aria2c"),
    ("both", "time", 0.4, "time / aria2c"),
    ("corrupt", "time", 1.0, "time / aria2c"),
]


def print_targets(figures):
    print("targets:")
    for scenario, key, limit, text in TARGETS:
        if scenario not in figures:
            continue
        for tool, values in figures[scenario].items():
            value = values[key]
            met = value <= limit and values.get("correct", True)
            print("  %-8s %-13s %-24s %7.2f <= %-5.2f %s" % (scenario, tool, text, value, limit,
                                                           "met" if met else "MISSED"))


def in_namespace(options, work):
    bench = Bench(options, work)
    if bench.package:
        print("package %d bytes, %d mirrors at %d bytes/s each, ideal %.3f s" % (SIZE, len(MIRRORS), RATE, IDEAL))
        md5 = run([options.driver, "--md5", bench.package.path, "--rounds", "5"]).stdout.strip()
        print("in-memory " + md5)
    results = {}
    for scenario in options.scenarios:
        print("scenario %s" % scenario, flush=True)
        set_up_network(0 if scenario in ("large", "resume") else RATE)
        results[scenario] = bench.scenario(scenario)
    print()
    figures = {}
    for scenario in options.scenarios:
        if scenario == "large":
            figures[scenario] = summarize_large(results[scenario])
        elif scenario == "resume":
            figures[scenario] = summarize_resume(results[scenario])
        else:
            figures[scenario] = summarize_throttled(scenario, results[scenario])
    summary = ["%.2f (%s)" % (figures[s]["ours"]["time"], s) for s in options.scenarios
               if s in THROTTLED or s == "large"]
    if summary:
        print("ratio ours/aria2c: " + " ".join(summary))
    print_targets(figures)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--driver", required=True, help="bench-download-driver binary")
    parser.add_argument("--baseline-driver",
                        help="a second build of bench-download-driver, measured as the tool engine-before")
    parser.add_argument("--pairs", type=int, default=5, help="counted rounds per scenario (each tool once)")
    parser.add_argument("--scenarios", default=",".join(THROTTLED),
                        help="comma separated, from %s (default: the throttled four)" % ",".join(SCENARIOS))
    parser.add_argument("--ping", action="store_true",
                        help="let the engine rank the mirrors by real ICMP echo (all near 0 ms here, so "
                             "the order varies from run to run)")
    parser.add_argument("--trace", action="store_true",
                        help="our engine's log lines, with milliseconds, go to the run's output in the work folder")
    parser.add_argument("--keep", help="work folder to keep (default: a temporary one, removed)")
    parser.add_argument("--in-namespace", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args(argv)
    options.scenarios = [s for s in options.scenarios.split(",") if s]
    for scenario in options.scenarios:
        if scenario not in SCENARIOS:
            fail("unknown scenario %s (known: %s)" % (scenario, ", ".join(SCENARIOS)))
    if options.pairs < 1:
        fail("--pairs must be at least 1")

    if os.geteuid() != 0:
        fail("needs root: it makes a private network namespace and caps the mirrors with tc. "
             "Run it as root (sudo build/bench-download).")
    needed = ["aria2c", "tc", "ip", "unshare"]
    if "large" in options.scenarios:
        needed += ["curl", NGINX]
    for tool in needed:
        if shutil.which(tool) is None:
            fail("%s is not installed (scripts/bootstrap installs aria2, iproute2, curl and nginx)" % tool)
    for driver in filter(None, (options.driver, options.baseline_driver)):
        if not os.access(driver, os.X_OK):
            fail("driver %s is missing: build it with cmake --build build --target bench-download" % driver)

    if not options.in_namespace:
        # Everything else runs in a fresh network namespace: loopback only, our tc rules.
        argv = ["unshare", "-n", sys.executable, os.path.abspath(__file__), "--in-namespace"] + argv
        return subprocess.call(argv)
    work = options.keep or tempfile.mkdtemp(prefix="bench-download-")
    os.makedirs(work, exist_ok=True)
    try:
        in_namespace(options, work)
    finally:
        if not options.keep:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
