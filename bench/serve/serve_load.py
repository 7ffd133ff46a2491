"""The asset browser's server under many clients at once (bench/serve/load.sh makes the project).

    python3 serve_load.py QVX_ILK CONFIG BIG_FOLDER SMALL_FOLDER LARGE_ITEM [--rounds 5] [--seconds 10]

One server, its index scan finished and the big folder listed once before the first round. Each
round, with wrk (Debian's `wrk`):
  big     50 connections fetch BIG_FOLDER's listing: requests a second, median latency, timeouts;
  small   49 connections fetch BIG_FOLDER while one fetches SMALL_FOLDER: that one's p99 and most;
  item    10 connections read LARGE_ITEM's item while one asks for /api/project: its p99 and most;
  gone    50 requests for LARGE_ITEM, each abandoned within 10 ms, then one /api/project: how long
          it waits.
Every round is printed, then the medians of the rounds. Every request goes to 127.0.0.1 only.
"""

import argparse
import json
import os
import re
import socket
import statistics
import subprocess
import time
import urllib.parse
import urllib.request

TOKEN = "bench-serve-load-token-0123456789"


def parse_time(text):
    value, unit = re.fullmatch(r"([\d.]+)(us|ms|s|m)", text).groups()
    return float(value) * {"us": 1e-6, "ms": 1e-3, "s": 1.0, "m": 60.0}[unit]


def wrk(url, connections, seconds, threads):
    """Runs wrk; answers requests a second, the latency percentiles (s), timeouts and errors."""
    out = subprocess.run(["wrk", "-t%d" % threads, "-c%d" % connections, "-d%ds" % seconds, "--latency",
                          "--timeout", "10s", "-H", "X-Qvx-Token: " + TOKEN, url],
                         capture_output=True, text=True, check=True).stdout
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    pct = {int(p): parse_time(t) for p, t in re.findall(r"^\s+(\d+)%\s+(\S+)\s*$", out, re.M)}
    # No answer within the run: no distribution; its latency is then more than the run.
    latency = re.search(r"^\s+Latency\s+\S+\s+\S+\s+(\S+)", out, re.M)
    most = parse_time(latency.group(1)) if latency and pct else float("inf")
    timeouts = re.search(r"timeout (\d+)", out)
    non2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    return {"rate": rate, "p50": pct.get(50, float("inf")), "p99": pct.get(99, float("inf")), "max": most,
            "timeouts": int(timeouts.group(1)) if timeouts else 0, "non2xx": int(non2xx.group(1)) if non2xx else 0}


def together(background, foreground):
    """Runs wrk's background load and the one measured client side by side; answers the latter's."""
    load = subprocess.Popen(["wrk", "-t4", "-c%d" % background[1], "-d%ds" % (background[2] + 2), "--timeout", "10s",
                             "-H", "X-Qvx-Token: " + TOKEN, background[0]], stdout=subprocess.DEVNULL)
    try:
        time.sleep(1)  # the load is under way before the measured client starts
        return wrk(foreground[0], 1, foreground[1], 1)
    finally:
        load.wait()


def get(base, path, timeout=600):
    request = urllib.request.Request(base + path, headers={"X-Qvx-Token": TOKEN})
    with urllib.request.urlopen(request, timeout=timeout) as answer:
        return answer.read()


def abandoned(port, target, count):
    """Sends count requests for target, closing each within 10 ms, before any answer."""
    for _ in range(count):
        sock = socket.create_connection(("127.0.0.1", port))
        sock.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Qvx-Token: %s\r\n\r\n"
                      % (target, port, TOKEN)).encode())
        sock.settimeout(0.01)
        try:
            sock.recv(1)
        except socket.timeout:
            pass
        sock.close()


def main():
    parser = argparse.ArgumentParser()
    for name in ["qvx_ilk", "config", "big", "small", "large"]:
        parser.add_argument(name)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=int, default=10)
    args = parser.parse_args()
    env = dict(os.environ, QVX_ILK_SERVE_TOKEN=TOKEN)
    server = subprocess.Popen([args.qvx_ilk, "--config", args.config, "serve", "--port", "0"], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        port = int(re.search(r"http://127\.0\.0\.1:(\d+)/", server.stdout.readline()).group(1))
        base = "http://127.0.0.1:%d" % port
        start = time.monotonic()
        while not json.loads(get(base, "/api/project"))["scan"]["done"]:
            time.sleep(0.2)
        print("index scan done after %.1f s" % (time.monotonic() - start), flush=True)
        q = lambda path: urllib.parse.quote(path, safe="")
        big = base + "/api/folder?path=" + q(args.big)
        small = base + "/api/folder?path=" + q(args.small)
        item = base + "/api/item?path=" + q(args.large)
        get(base, "/api/folder?path=" + q(args.big))
        get(base, "/api/item?path=" + q(args.large))
        rounds = []
        for r in range(args.rounds):
            s = args.seconds
            row = {"big": wrk(big, 50, s, 4),
                   "small": together((big, 49, s), (small, s)),
                   "item": together((item, 10, s), (base + "/api/project", s))}
            # What the item readers left queued when wrk stopped is not the next phase's.
            get(base, "/api/item?path=" + q(args.large))
            sock_target = "/api/item?path=" + q(args.large)
            abandoned(port, sock_target, 50)
            t = time.monotonic()
            get(base, "/api/project")
            row["gone"] = time.monotonic() - t
            rounds.append(row)
            print("round %d: big folder %.1f req/s (p50 %.3f s, %d timeouts, %d non-2xx); small folder beside 49: "
                  "p99 %.4f s, max %.4f s; /api/project beside 10 item readers: p99 %.4f s, max %.4f s; "
                  "after 50 abandoned items: %.3f s"
                  % (r + 1, row["big"]["rate"], row["big"]["p50"], row["big"]["timeouts"], row["big"]["non2xx"],
                     row["small"]["p99"], row["small"]["max"], row["item"]["p99"], row["item"]["max"], row["gone"]),
                  flush=True)
            # The abandoned requests' work, if any is left, is not the next round's.
            get(base, "/api/project")
        med = lambda f: statistics.median(f(row) for row in rounds)
        print("medians of %d rounds:" % len(rounds))
        print("  10,000-file folder, 50 clients:        %.1f req/s, p50 %.3f s"
              % (med(lambda r: r["big"]["rate"]), med(lambda r: r["big"]["p50"])))
        print("  small folder beside 49 such clients:  p99 %.4f s, max %.4f s (goal: p99 at most 0.050 s)"
              % (med(lambda r: r["small"]["p99"]), med(lambda r: r["small"]["max"])))
        print("  /api/project beside 10 item readers:  p99 %.4f s, max %.4f s"
              % (med(lambda r: r["item"]["p99"]), med(lambda r: r["item"]["max"])))
        print("  /api/project after 50 abandoned items: %.3f s" % med(lambda r: r["gone"]))
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
