"""Times the asset browser in headless Chromium (bench/serve/run.sh makes the project).

    python3 serve_bench.py QVX_ILK CONFIG BIG_FOLDER

Three runs, each with a new server and a new browser: the first folder's time is read from the
page's own clock (navigation start to the first folder drawn, performance.mark), the big
folder's from a click on it to the first frame drawn after its rows are in. The best of the
three counts (a shared machine's load only ever adds time); every run is printed.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

QVX_ILK, CONFIG, BIG = sys.argv[1], sys.argv[2], sys.argv[3]


def browser():
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for arg in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--window-size=1400,900",
                "--user-data-dir=" + tempfile.mkdtemp(prefix="qvx-bench-")]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait(driver, script, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(0.01)
    raise RuntimeError("timed out: " + script)


def run():
    server = subprocess.Popen([QVX_ILK, "--config", CONFIG, "serve", "--port", "0"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    # The printed address, with the token that signs the browser in.
    url = re.search(r"(http://\S+)", server.stdout.readline()).group(1)
    driver = browser()
    try:
        driver.get(url)
        wait(driver, "return document.body.dataset.ready === 'true'")
        first = driver.execute_script("return performance.getEntriesByName('qvx-first-folder')[0].startTime")
        top_rows = driver.execute_script("return document.querySelectorAll('#tree .row').length")
        steps = BIG.split("/")
        for i in range(1, len(steps)):
            driver.execute_script("document.querySelector(arguments[0]).click()",
                                  '#tree .row[data-path="%s"]' % "/".join(steps[:i]))
            below = '#tree .row[data-path="%s"]' % "/".join(steps[:i + 1])
            wait(driver, "return !!document.querySelector('%s')" % below)
        big = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const row = document.querySelector(arguments[0]);
            const start = performance.now();
            row.click();
            const check = () => {
              const note = document.getElementById('list-note').textContent;
              if (parseInt(note, 10) >= 10000) requestAnimationFrame(() => done(performance.now() - start));
              else setTimeout(check, 5);
            };
            check();""", '#tree .row[data-path="%s"]' % BIG)
        rows = driver.execute_script("return document.querySelectorAll('#tree .row').length")
        scan = wait(driver, """return fetch('/api/project').then(r => r.json()).then(p => p.scan.done && p.scan)""", 600)
        return first / 1000, top_rows, big / 1000, rows, scan
    finally:
        driver.quit()
        server.terminate()
        server.wait()


results = []
for i in range(3):
    first, top_rows, big, rows, scan = run()
    results.append((first, big, rows))
    print("run %d: first folder %.3f s (%d rows), %s opened %.3f s (%d rows in the DOM); index of %d files in %.2f s"
          % (i + 1, first, top_rows, BIG, big, rows, scan["files"], scan["seconds"]))
best_first = min(r[0] for r in results)
best_big = min(r[1] for r in results)
print("first folder:           %.3f s (goal: under 1 s)" % best_first)
print("10,000-file folder:     %.3f s (goal: under 1 s), at most %d rows in the DOM (goal: a few hundred)"
      % (best_big, max(r[2] for r in results)))
