"""A qvx-ilk serve run for the tests: a copy of the example project in a temporary folder,
the server started on a free port, its address and its log, and the server stopped (SIGTERM,
as Ctrl-C would) at the end with its exit status checked.

    with ServedProject(qvx_ilk, example) as project:
        project.login_url, project.url, project.token, project.root, project.log()

login_url is the address the server printed, with its token (what signs a browser in); url is
the bare address.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time


def example_config(folder):
    """The example's configuration in folder."""
    return os.path.join(folder, "qvx-ilk.snk")


class ServedProject:
    def __init__(self, qvx_ilk, example, edit_config=None, extra_env=None, prepare=None, serve_args=()):
        self.qvx_ilk = qvx_ilk
        self.example = example
        self.edit_config = edit_config
        self.extra_env = extra_env or {}
        # Called with the project's root before the server starts.
        self.prepare = prepare
        # More of serve's options, such as --bind or --token-file.
        self.serve_args = list(serve_args)

    def __enter__(self):
        self.tmp = tempfile.mkdtemp(prefix="qvx-serve-")
        self.root = os.path.join(self.tmp, "project")
        shutil.copytree(self.example, self.root, symlinks=True)
        self.config = example_config(self.root)
        if self.edit_config:
            with open(self.config, encoding="utf-8") as f:
                text = f.read()
            with open(self.config, "w", encoding="utf-8") as f:
                f.write(self.edit_config(text))
        if self.prepare:
            self.prepare(self.root)
        self.log_path = os.path.join(self.tmp, "serve.log")
        self.log_file = open(self.log_path, "w")
        self.start(0)
        return self

    def start(self, port):
        env = dict(os.environ, **self.extra_env)
        self.process = subprocess.Popen(
            [self.qvx_ilk, "--config", self.config, "serve", "--port", str(port)] + self.serve_args,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.log_file, text=True, env=env)
        line = self.process.stdout.readline()
        match = re.search(r"(http://([^/\s]+)/)\?token=(\S+)", line)
        if not match:
            self.__exit__(None, None, None)
            raise RuntimeError("qvx-ilk serve printed no address: %r\n%s" % (line, self.log()))
        self.login_url, self.url, self.host, self.token = match.group(0), match.group(1), match.group(2), match.group(3)
        self.port = int(self.host.rsplit(":", 1)[1])

    def restart(self):
        """Stops the server as Ctrl-C would and starts a new run on the same port (a new token,
        unless the run was given one)."""
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(timeout=30)
        self.process.stdout.close()
        if status != 0:
            raise AssertionError("qvx-ilk serve ended with status %s:\n%s" % (status, self.log()))
        port = self.port
        self.start(port)
        assert self.port == port

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def path(self, rel):
        return os.path.join(self.root, rel)

    def read(self, rel):
        with open(self.path(rel), encoding="utf-8") as f:
            return f.read()

    def write(self, rel, text):
        with open(self.path(rel), "w", encoding="utf-8") as f:
            f.write(text)

    def __exit__(self, *exc):
        status = None
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                status = self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                status = self.process.wait()
        self.process.stdout.close()
        self.log_file.close()
        log = self.log()
        shutil.rmtree(self.tmp, ignore_errors=True)
        # A server that does not stop cleanly (a crash, a leak under the sanitizers) fails the test.
        if exc[0] is None and status != 0:
            raise AssertionError("qvx-ilk serve ended with status %s:\n%s" % (status, log))
        return False


def wait_for(predicate, seconds=10.0, step=0.05):
    """Polls predicate until it answers something true or the time is up; answers its last answer."""
    end = time.monotonic() + seconds
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)
