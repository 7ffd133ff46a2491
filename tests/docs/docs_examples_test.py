"""The documents' examples, run: every fenced block whose info string holds the word `test` is
checked, so that what README.md and docs/ show is what the program does.

    python3 docs_examples_test.py QVX_ILK SOURCE_DIR

A block's info string is its language, then words:

    ```snk test file=docs/examples/minimal.snk     the block is that file, byte for byte
    ```snk test save=qvx-ilk.snk                   the reader saves it: the test writes it
                                                   into the session's folder
    ```console test session=game                   shell commands ($ ...) and their output

A console block's commands run one by one with bash in the session's folder, in the order of the
document, `qvx-ilk` on the PATH being the program under test. The lines after a command are what
it prints on a terminal: its output and its error stream as they come (the output line-buffered,
as on a terminal, so that the order is the terminal's). A line `...` stands for any number of
lines. Before comparing, both sides drop what changes from run to run: the session's own folder
shows as the document's shown folder, the program's folder as build/default/bin, detect's
timings, serve's token and port. `serve` runs until its first line, then is stopped as Ctrl-C
stops it, on a free port (the document's default port may be taken on the test machine).

Besides the blocks: every configuration key that the module and the editor's side read, and
every key that the example configuration sets, is in the configuration reference; every
relative link in the documents leads to a file, and every #anchor to a heading there.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

QVX_ILK, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
REFERENCE = "docs/configuration.md"

# The documents with tested blocks: each session is a copy of a folder of the tree (None: an
# empty folder), and the folder the document shows it as.
SESSIONS = {
    "README.md": {"main": ("examples/editor", "/tmp/tour")},
    REFERENCE: {"main": ("docs/examples", "/…/docs/examples"), "game": ("docs/examples/game", "/tmp/game")},
}

FENCE = re.compile(r"^```(\S*)(.*)$")
TIMINGS = re.compile(r"scanned in [0-9.]+ s \([0-9]+ files/s\), configuration loaded in [0-9.]+ s")


def blocks(doc):
    """The fenced blocks of doc: (line number, language, words, text)."""
    with open(os.path.join(SOURCE, doc), encoding="utf-8") as f:
        lines = f.read().split("\n")
    found, at = [], 0
    while at < len(lines):
        match = FENCE.match(lines[at])
        if not match:
            at += 1
            continue
        start, body = at + 1, []
        at += 1
        while at < len(lines) and lines[at] != "```":
            body.append(lines[at])
            at += 1
        words = dict(w.split("=", 1) if "=" in w else (w, True) for w in match.group(2).split())
        found.append((start, match.group(1), words, "\n".join(body) + "\n"))
        at += 1
    return found


def commands(text):
    """A console block's commands, each with the lines it shows."""
    runs = []
    for line in text.rstrip("\n").split("\n"):
        if line.startswith("$ "):
            runs.append((line[2:], []))
        elif runs:
            runs[-1][1].append(line)
        else:
            raise AssertionError("a console block starts with output: %r" % line)
    return runs


def fits(expected, actual):
    """Whether the lines fit, a "..." line standing for any run of lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(fits(expected[1:], actual[k:]) for k in range(len(actual) + 1))
    return bool(actual) and expected[0] == actual[0] and fits(expected[1:], actual[1:])


class Session:
    def __init__(self, tmp, name, source, shown):
        self.folder = os.path.join(tmp, name)
        if source:
            shutil.copytree(os.path.join(SOURCE, source), self.folder, symlinks=True)
        else:
            os.makedirs(self.folder)
        self.shown = shown

    def plain(self, text):
        for real in {os.path.realpath(self.folder), self.folder}:
            text = text.replace(real, self.shown)
        text = text.replace(os.path.dirname(QVX_ILK), "/…/build/default/bin")
        text = TIMINGS.sub("scanned in T s (N files/s), configuration loaded in T s", text)
        text = re.sub(r"token=[0-9a-f]{32}", "token=TOKEN", text)
        return re.sub(r"127\.0\.0\.1:[0-9]+", "127.0.0.1:PORT", text)


class DocExamples(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="qvx-docs-")
        cls.bin = os.path.join(cls.tmp, "bin")
        os.makedirs(cls.bin)
        wrapper = os.path.join(cls.bin, "qvx-ilk")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\nexec "%s" "$@"\n' % QVX_ILK)
        os.chmod(wrapper, 0o755)
        cls.env = dict(os.environ, PATH=cls.bin + os.pathsep + os.environ.get("PATH", ""), LC_ALL="C.UTF-8")
        for name in ("QVX_ILK_CONFIG", "QVX_ILK_SERVE_TOKEN", "QVX_ILK_SERVE_POLL"):
            cls.env.pop(name, None)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def run_command(self, session, command):
        if re.search(r"\bqvx-ilk\b.*\bserve\b", command):
            if "--port" not in command:
                command += " --port 0"
            process = subprocess.Popen(["bash", "-c", "exec " + command], cwd=session.folder, env=self.env,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL, text=True)
            first = process.stdout.readline()
            process.send_signal(signal.SIGTERM)
            self.assertEqual(process.wait(timeout=60), 0, command)
            process.stdout.close()
            return first
        done = subprocess.run(["stdbuf", "-oL", "bash", "-c", command], cwd=session.folder, env=self.env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=120)
        return done.stdout

    def check_document(self, doc):
        sessions = {}
        tested = 0
        for line, lang, words, text in blocks(doc):
            if "test" not in words:
                continue
            tested += 1
            where = "%s:%d" % (doc, line)
            name = words.get("session", "main")
            if name not in sessions:
                source, shown = SESSIONS[doc][name]
                sessions[name] = Session(self.tmp_doc, name, source, shown)
            session = sessions[name]
            if "file" in words:
                with open(os.path.join(SOURCE, words["file"]), encoding="utf-8") as f:
                    self.assertEqual(text, f.read(), "%s is not %s" % (where, words["file"]))
            if "save" in words:
                with open(os.path.join(session.folder, words["save"]), "w", encoding="utf-8") as f:
                    f.write(text)
            if lang == "console":
                for command, shown in commands(text):
                    actual = session.plain(self.run_command(session, command)).rstrip("\n").split("\n")
                    expected = [session.plain(l) for l in shown]
                    if actual == [""]:
                        actual = []
                    self.assertTrue(fits(expected, actual), "%s: $ %s\nshown:\n%s\nprinted:\n%s" % (
                        where, command, "\n".join(expected), "\n".join(actual)))
            elif "file" not in words and "save" not in words:
                self.fail("%s is marked test but has nothing to test" % where)
        self.assertTrue(tested, "%s has no tested block" % doc)

    def test_documents(self):
        for doc in SESSIONS:
            with self.subTest(doc=doc):
                self.tmp_doc = tempfile.mkdtemp(dir=self.tmp)
                self.check_document(doc)

    def test_reference_has_every_key(self):
        with open(os.path.join(SOURCE, REFERENCE), encoding="utf-8") as f:
            reference = f.read()
        read = set()
        for folder in ("gui/stdilk", "host/editor"):
            for base, _, files in os.walk(os.path.join(SOURCE, folder)):
                for name in files:
                    if name.endswith(".cpp"):
                        with open(os.path.join(base, name), encoding="utf-8") as f:
                            text = f.read()
                        read |= set(re.findall(r'\bExtract\w*\([^;]*?"([a-z_]+)"', text))
                        # The keys of the views' and property editor's table, which they read by name.
                        read |= set(re.findall(r'const char qvx_Editor\w*Key\[\] = "([a-z_]+)"', text))
        self.assertTrue({"path_pat", "cond_array", "module_array", "view", "layout"} <= read, read)
        for key in sorted(read | example_keys()):
            with self.subTest(key=key):
                self.assertIn("`%s`" % key, reference)

    def test_links_lead_somewhere(self):
        docs = ["README.md"] + ["docs/" + n for n in sorted(os.listdir(os.path.join(SOURCE, "docs"))) if n.endswith(".md")]
        for doc in docs:
            with open(os.path.join(SOURCE, doc), encoding="utf-8") as f:
                text = re.sub(r"```.*?```", "", f.read(), flags=re.S)
            for target in re.findall(r"\]\(([^)\s]+)\)", text):
                if re.match(r"[a-z]+:", target):
                    continue
                path, _, anchor = target.partition("#")
                full = os.path.normpath(os.path.join(os.path.dirname(os.path.join(SOURCE, doc)), path)) if path \
                    else os.path.join(SOURCE, doc)
                with self.subTest(doc=doc, link=target):
                    self.assertTrue(os.path.exists(full), full)
                    if anchor:
                        self.assertIn(anchor, anchors(full))


def anchors(path):
    """The anchors a renderer makes of a document's headings, as GitHub makes them."""
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"```.*?```", "", f.read(), flags=re.S)
    found = set()
    for heading in re.findall(r"^#+ (.*)$", text, flags=re.M):
        slug = re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")
        found.add(slug)
    return found


def example_keys():
    """The configuration keys of the example configuration: every name before '=', except inside
    the templates of new documents (new_chunk), whose names are the documents' own fields."""
    with open(os.path.join(SOURCE, "examples/editor/qvx-ilk.snk"), encoding="utf-8") as f:
        text = f.read()
    tokens = re.findall(r'"(?:[^"\\]|\\.)*"|#[^\n]*|\{|\}|[A-Za-z_]\w*\s*=', text)
    # The field each open chunk is a value of, and the latest field named at each depth.
    keys, owners, latest = set(), [], [None]
    for token in tokens:
        if token.startswith("#") or token.startswith('"'):
            continue
        if token == "{":
            owners.append(latest[-1])
            latest.append(None)
        elif token == "}":
            owners.pop()
            latest.pop()
        else:
            latest[-1] = token.rstrip("= \t\n")
            if "new_chunk" not in owners:
                keys.add(latest[-1])
    return keys


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
