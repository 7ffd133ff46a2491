#!/usr/bin/env python3
"""Runs qvx-ilk serve's browser and API suites N times in a row, optionally held to a few cores
and beside a CPU hog on each of them, and prints how often each test passed and failed: the proof
that the suites wait for what they check and not for a quiet machine.

    python3 scripts/suite-under-load.py [--build build/default] [--runs 20] [--suite browser|api|both]
                                        [--cores 0,1] [--hog] [--logs DIR]

--cores pins the suites (and the hog) to those cores, as taskset -c does; --hog runs one busy
loop on each of those cores for the whole time. Every run's output is kept in DIR (a new
temporary folder unless given), and the failures' output is named at the end. Exits 1 when any
test failed in any run.
"""

import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVE_TESTS = os.path.join(TOP, "tests", "tools", "serve")
EXAMPLE = os.path.join(TOP, "examples", "editor")

# unittest's verbose lines: "test_x (module.Class.test_x) ... ok" and, for a failure, a header
# "FAIL: test_x (module.Class.test_x)" in the summary (also when the verdict line was broken).
RESULT = re.compile(r"^(test\w+) \(([\w.]+?)\)(?: \.\.\. | \[.*\] \.\.\. |\s*$)")
FAILED = re.compile(r"^(?:FAIL|ERROR): (test\w+) \(([\w.]+?)\)")


def suite_commands(build, suite):
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    qvx_ilk = os.path.join(build, "bin", "qvx-ilk")
    commands = []
    if suite in ("api", "both"):
        commands.append(("api", [python, os.path.join(SERVE_TESTS, "serve_api_test.py"), qvx_ilk, EXAMPLE]))
    if suite in ("browser", "both"):
        shots = os.path.join(build, "screenshots")
        commands.append(("browser", [python, os.path.join(SERVE_TESTS, "serve_browser_test.py"), qvx_ilk, EXAMPLE,
                                     shots]))
    return commands


def test_name(match):
    # "module.Class.test_x" (3.11) or "module.Class" (older): the class and the test.
    owner = match.group(2).split(".")
    cls = owner[-2] if owner[-1] == match.group(1) and len(owner) > 1 else owner[-1]
    return "%s.%s" % (cls, match.group(1))


def read_results(output):
    ran, failed = set(), set()
    for line in output.splitlines():
        match = FAILED.match(line)
        if match:
            failed.add(test_name(match))
            continue
        match = RESULT.match(line)
        if match:
            ran.add(test_name(match))
    return ran | failed, failed


def start_hog(cores):
    # One busy loop a core, each held to its core, at the suites' own priority.
    hogs = []
    for core in cores:
        hogs.append(subprocess.Popen([sys.executable, "-c", "import os\nos.sched_setaffinity(0, {%d})\nwhile True: pass"
                                      % core], stdin=subprocess.DEVNULL))
    return hogs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(TOP, "build", "default"))
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--suite", choices=["browser", "api", "both"], default="both")
    parser.add_argument("--cores", help="comma-separated core numbers, as taskset -c takes them (ranges too: 0-1)")
    parser.add_argument("--hog", action="store_true", help="a busy loop on each core the suites run on")
    parser.add_argument("--logs")
    args = parser.parse_args()

    cores = sorted(os.sched_getaffinity(0))
    if args.cores:
        cores = []
        for part in args.cores.split(","):
            low, _, high = part.partition("-")
            cores.extend(range(int(low), int(high or low) + 1))
        os.sched_setaffinity(0, cores)  # the suites and everything they start inherit it
    logs = args.logs or tempfile.mkdtemp(prefix="qvx-suite-under-load-")
    os.makedirs(logs, exist_ok=True)
    env = dict(os.environ, QVX_REQUIRE_BROWSER="1")
    hogs = start_hog(cores) if args.hog else []
    print("%d runs of %s on cores %s%s; logs in %s" % (args.runs, args.suite, ",".join(map(str, cores)),
                                                       ", beside a busy loop on each" if hogs else "", logs), flush=True)
    passes, failures = collections.Counter(), collections.Counter()
    failed_logs = collections.defaultdict(list)
    bad_runs = []
    try:
        for run in range(1, args.runs + 1):
            for name, command in suite_commands(args.build, args.suite):
                log = os.path.join(logs, "%s-%02d.log" % (name, run))
                started = time.monotonic()
                with open(log, "w") as out:
                    status = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                            env=env).returncode
                with open(log, encoding="utf-8", errors="replace") as f:
                    ran, failed = read_results(f.read())
                for test in ran - failed:
                    passes[test] += 1
                for test in failed:
                    failures[test] += 1
                    failed_logs[test].append(log)
                # A suite that failed without a failed test (a crash, no browser) counts against itself.
                if (status != 0 and not failed) or not ran:
                    bad_runs.append(log)
                print("run %d %s: %d tests, %d failed, exit %d, %.0f s" % (run, name, len(ran), len(failed), status,
                                                                          time.monotonic() - started), flush=True)
    finally:
        for hog in hogs:
            hog.kill()
            hog.wait()

    width = max((len(t) for t in passes | failures), default=10)
    print("\n%-*s  passed  failed" % (width, "test"))
    for test in sorted(passes | failures):
        print("%-*s  %6d  %6d" % (width, test, passes[test], failures[test]))
    total_failed = sum(failures.values())
    print("\n%d passed, %d failed" % (sum(passes.values()), total_failed))
    for test in sorted(failed_logs):
        print("failed: %s in %s" % (test, ", ".join(failed_logs[test])))
    for log in bad_runs:
        print("a run that failed outside any test, or ran none: %s" % log)
    return 1 if total_failed or bad_runs else 0


if __name__ == "__main__":
    sys.exit(main())
