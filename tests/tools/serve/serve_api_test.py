"""qvx-ilk serve's safety rules, each tried with hostile requests, and the API's guarantees
that no edit is lost: every request here is one a hostile page or program could send, and
must fail with a clear HTTP error and a line in the server's log.

    python3 serve_api_test.py QVX_ILK EXAMPLE_DIR
"""

import collections
import ctypes
import http.client
import json
import os
import re
import resource
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.parse

from serve_fixture import ServedProject, example_config, wait_for

QVX_ILK, EXAMPLE = sys.argv[1], sys.argv[2]
LEVEL = "assets/levels/lvl_castle.level"


def foreign_hosts(port):
    """Host headers that are no address of the server on port, whatever it is bound to: a name
    (a page that rebinds its own name to this machine sends it), another port, none."""
    return ["evil.example:%d" % port, "evil.example", "localhost.evil.example:%d" % port,
            "127.0.0.1:%d" % (port + 1), "localhost:%d" % (port + 1), "127.0.0.1", "localhost", ""]


def own_hosts(port):
    return ["127.0.0.1:%d" % port, "localhost:%d" % port]


class Client:
    """A script's client: signs in with the address the server printed, as a browser does, and
    sends the cookie it got with every request; its writes carry the token as X-Qvx-Token."""

    def __init__(self, project):
        self.project = project
        self.token = project.token
        self.cookie = None
        status, headers, text = self.get(urllib.parse.urlsplit(project.login_url)._replace(scheme="", netloc="").geturl())
        assert status == 303, (status, text)
        self.cookie = headers["Set-Cookie"].split(";")[0]

    def request(self, method, target, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.project.port, timeout=30)
        connection.putrequest(method, target, skip_host=True, skip_accept_encoding=True)
        all_headers = {"Host": self.project.host, "Cookie": self.cookie}
        all_headers.update(headers or {})
        for key, value in all_headers.items():
            if value is not None:
                connection.putheader(key, value)
        data = None if body is None else (body if isinstance(body, bytes) else json.dumps(body).encode())
        if data is not None:
            connection.putheader("Content-Length", str(len(data)))
        connection.endheaders(data)
        response = connection.getresponse()
        text = response.read().decode("utf-8", "replace")
        connection.close()
        return response.status, dict(response.getheaders()), text

    def get(self, target, **headers):
        return self.request("GET", target, headers=headers)

    def post(self, target, body, **headers):
        base = {"Content-Type": "application/json", "X-Qvx-Token": self.token}
        base.update(headers)
        return self.request("POST", target, body, base)

    def item(self, path):
        status, _, text = self.get("/api/item?path=" + path)
        assert status == 200, text
        return json.loads(text)

    def changes_until(self, seq, done):
        """Long polls the changes after seq (each poll waits at most 20 s on the server) until
        done(every change seen) holds, three polls at most; answers the last seq and the changes."""
        seen = []
        for _ in range(3):
            status, _, text = self.get("/api/changes?since=%d" % seq)
            assert status == 200, text
            answer = json.loads(text)
            seq, seen = answer["seq"], seen + answer["changes"]
            if done(seen):
                break
        return seq, seen


class Safety(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.served = ServedProject(QVX_ILK, EXAMPLE)
        cls.project = cls.served.__enter__()
        cls.addClassCleanup(cls.served.__exit__, None, None, None)
        cls.client = Client(cls.project)
        # Outside the project: a file and a folder that links inside the project point at.
        cls.outside = tempfile.mkdtemp(prefix="qvx-outside-")
        cls.addClassCleanup(shutil.rmtree, cls.outside, ignore_errors=True)
        with open(os.path.join(cls.outside, "secret.txt"), "w") as f:
            f.write("secret\n")
        os.symlink(os.path.join(cls.outside, "secret.txt"), cls.project.path("assets/docs/leak.txt"))
        os.symlink(cls.outside, cls.project.path("assets/outside"))
        # Next to the root, a folder whose name starts with the root's: outside all the same.
        cls.sibling = cls.project.root + "-secret"
        os.makedirs(cls.sibling)
        with open(os.path.join(cls.sibling, "sibling_secret.txt"), "w") as f:
            f.write("secret\n")
        os.symlink("../../project-secret", cls.project.path("assets/sibling"))
        os.symlink("../../../project-secret/sibling_secret.txt", cls.project.path("assets/docs/sibling.txt"))
        os.makedirs(cls.project.path(".git"))
        with open(cls.project.path(".git/config"), "w") as f:
            f.write("[core]\n")

    def get_json(self, target):
        status, _, text = self.client.get(target)
        self.assertEqual(status, 200, text)
        return json.loads(text)

    def assertRefused(self, result, status, ident):
        code, _, text = result
        self.assertEqual(code, status, text)
        self.assertTrue(json.loads(text)["error"], text)
        # Each refusal is a line of the log, with the rule's ident.
        self.assertIn(ident, self.project.log())

    def test_a_page_that_rebinds_its_name_to_this_machine_is_refused(self):
        port = self.project.port
        # Bound to one address, another IP of this machine is not the address served.
        for host in foreign_hosts(port) + ["10.1.2.3:%d" % port]:
            for target in ["/", "/api/project", "/api/raw?path=" + LEVEL]:
                with self.subTest(host=host, target=target):
                    self.assertRefused(self.client.request("GET", target, headers={"Host": host}), 403,
                                       "serve_guard.bad_host")
        self.assertRefused(self.client.request("GET", "/api/project", headers={"Host": None}), 403,
                           "serve_guard.bad_host")
        for host in own_hosts(port):
            self.assertEqual(self.client.request("GET", "/api/project", headers={"Host": host})[0], 200, host)

    def test_state_changes_need_the_token_and_the_servers_own_origin(self):
        version = self.client.item(LEVEL)["version"]
        save = {"path": LEVEL, "version": version,
                "edits": [{"field": "sky", "strs": ["skies/pwned.sky"]}]}
        before = self.project.read(LEVEL)
        own = "http://" + self.project.host
        port = self.project.port
        cases = [
            ({"X-Qvx-Token": None}, 403, "serve_guard.bad_token"),
            ({"X-Qvx-Token": "0" * 32}, 403, "serve_guard.bad_token"),
            ({"X-Qvx-Token": self.client.token[:-1]}, 403, "serve_guard.bad_token"),
            ({"Origin": "http://evil.example"}, 403, "serve_guard.foreign_origin"),
            ({"Origin": "null"}, 403, "serve_guard.foreign_origin"),
            # Another server on this machine is another origin: the port and the scheme count.
            ({"Origin": "http://127.0.0.1:%d" % (port + 1)}, 403, "serve_guard.foreign_origin"),
            ({"Origin": "http://127.0.0.1"}, 403, "serve_guard.foreign_origin"),
            ({"Origin": "https://" + self.project.host}, 403, "serve_guard.foreign_origin"),
            ({"Origin": "http://evil.example:%d" % port}, 403, "serve_guard.foreign_origin"),
            ({"Origin": own, "Sec-Fetch-Site": "cross-site"}, 403, "serve_guard.cross_site"),
            ({"Origin": own, "Sec-Fetch-Site": "same-site"}, 403, "serve_guard.cross_site"),
            ({"Content-Type": "text/plain"}, 415, "serve_guard.not_json"),
            ({"Content-Type": "application/x-www-form-urlencoded"}, 415, "serve_guard.not_json"),
        ]
        for headers, status, ident in cases:
            for target, body in [("/api/save", save), ("/api/rename", {"path": LEVEL, "version": version, "name": "x"}),
                                 ("/api/new", {"kind": 9, "folder": "assets/levels", "file": "lvl_pwned.level"})]:
                with self.subTest(headers=headers, target=target):
                    result = self.client.post(target, body, **headers)
                    self.assertRefused(result, status, ident)
                    # Only the token's refusal tells a page from an earlier run to fetch the new one.
                    self.assertEqual(json.loads(result[2]).get("token_refused"), True if "bad_token" in ident else None)
        self.assertEqual(self.project.read(LEVEL), before)
        self.assertFalse(os.path.exists(self.project.path("assets/levels/lvl_pwned.level")))

    def test_only_get_and_post_are_served(self):
        for method in ["PUT", "DELETE", "PATCH", "OPTIONS", "TRACE"]:
            self.assertRefused(self.client.request(method, "/api/save", b"{}", {"X-Qvx-Token": self.client.token}),
                               405, "serve_guard.bad_method")
        self.assertRefused(self.client.post("/api/project", {}), 405, "serve_api.refused")

    def test_every_path_stays_inside_the_project_root(self):
        cases = [
            ("../editor.snk", 400), ("assets/../../secret", 400), ("/etc/passwd", 400), ("C:/Windows/win.ini", 400),
            ("assets\\levels\\lvl_castle.level", 400), ("assets//levels/lvl_castle.level", 400),
            ("./assets/levels/lvl_castle.level", 400), ("assets/levels/lvl_castle.level%00.png", 400),
            ("%2e%2e/%2e%2e/etc/passwd", 400), ("assets/docs/leak.txt", 403), ("assets/outside/secret.txt", 403),
            (".git/config", 403), ("assets/nonesuch.level", 404), ("../project-secret/sibling_secret.txt", 400),
            ("assets/docs/sibling.txt", 403), ("assets/sibling/sibling_secret.txt", 403),
        ]
        for path, status in cases:
            for route in ["item", "raw"]:
                with self.subTest(path=path, route=route):
                    code, _, text = self.client.get("/api/%s?path=%s" % (route, path))
                    self.assertEqual(code, status, text)
                    # The answer is the refusal, never the file.
                    self.assertTrue(json.loads(text)["error"], text)
        for path, status in [("..", 400), ("assets/outside", 403), ("/", 400), (".git", 403), ("assets/levels/lvl_castle.level", 404),
                             ("assets/sibling", 403)]:
            with self.subTest(folder=path):
                self.assertEqual(self.client.get("/api/folder?path=" + path)[0], status)
        # A save or a new file through a link that leads out is refused, and nothing is written there.
        for folder in ["assets/outside", "assets/sibling"]:
            with self.subTest(new_in=folder):
                code, _, text = self.client.post("/api/new", {"kind": 2, "folder": folder, "file": "x.lua"})
                self.assertEqual(code, 403, text)
        code, _, text = self.client.post("/api/new", {"kind": 2, "folder": "assets", "file": "../x.lua"})
        self.assertEqual(code, 400, text)
        for target, body in [("/api/save", {"edits": [{"field": "sky", "strs": ["x"]}]}), ("/api/rename", {"name": "x"})]:
            for path in ["assets/docs/sibling.txt", "assets/sibling/sibling_secret.txt"]:
                with self.subTest(target=target, path=path):
                    code, _, text = self.client.post(target, dict(body, path=path, version="0-0.0-0-0"))
                    self.assertEqual(code, 403, text)
        self.assertEqual(sorted(os.listdir(self.outside)), ["secret.txt"])
        self.assertEqual(sorted(os.listdir(self.sibling)), ["sibling_secret.txt"])
        with open(os.path.join(self.sibling, "sibling_secret.txt")) as f:
            self.assertEqual(f.read(), "secret\n")
        self.assertIn("serve_api.refused", self.project.log())

    def test_links_that_lead_out_of_the_root_are_neither_listed_nor_found(self):
        os.symlink("/etc/passwd", self.project.path("assets/levels/passwd.level"))
        os.symlink("../textures/brick.png", self.project.path("assets/levels/brick_link.png"))
        for path in ["assets/levels/passwd.level", "assets/docs/leak.txt"]:
            code, _, text = self.client.get("/api/item?path=" + path)
            self.assertEqual(code, 403, text)
        files = [file["name"] for file in self.get_json("/api/folder?path=assets/levels")["files"]]
        self.assertNotIn("passwd.level", files)
        # A link that stays inside the root is a file of the project like any other.
        self.assertIn("brick_link.png", files)
        folders = [folder["name"] for folder in self.get_json("/api/folder?path=assets")["folders"]]
        self.assertNotIn("outside", folders)
        self.assertNotIn("sibling", folders)
        docs = [file["name"] for file in self.get_json("/api/folder?path=assets/docs")["files"]]
        self.assertNotIn("leak.txt", docs)
        self.assertNotIn("sibling.txt", docs)
        self.assertTrue(wait_for(lambda: self.get_json("/api/project")["scan"]["done"]))
        # The index learns of the new links from the watcher: once it has the one made last, it has
        # been told of the others, and what it leaves out is left out for good.
        self.assertTrue(wait_for(lambda: self.get_json("/api/search?name=brick_link")["total"] == 1))
        for name in ["passwd", "leak", "secret", "sibling"]:
            self.assertEqual(self.get_json("/api/search?name=" + name)["total"], 0, name)

    def test_only_what_the_walk_lists_is_served_wherever_a_link_leads(self):
        self.project.write(".env", "SECRET=1\n")
        # The rules first: no walk sees the ignored file without them.
        self.project.write("assets/docs/.ignore", "ignored.txt\n")
        self.project.write("assets/docs/ignored.txt", "IGNORED\n")
        os.symlink("../.git", self.project.path("assets/g"))
        os.symlink("../.env", self.project.path("assets/envlink.png"))
        os.symlink("ignored.txt", self.project.path("assets/docs/ignored_link.txt"))
        os.symlink("README.md", self.project.path("assets/docs/readme_link.md"))
        hidden = [".env", "assets/docs/ignored.txt", "assets/g/config", "assets/envlink.png",
                  "assets/docs/ignored_link.txt"]
        for path in hidden:
            for method, route, body in [("GET", "item", None), ("GET", "raw", None),
                                        ("POST", "save", {"path": path, "version": "0", "edits": []}),
                                        ("POST", "rename", {"path": path, "version": "0", "name": "x"})]:
                with self.subTest(path=path, route=route):
                    code, _, text = (self.client.get("/api/%s?path=%s" % (route, path)) if method == "GET"
                                     else self.client.post("/api/" + route, body))
                    self.assertEqual(code, 404, text)
                    self.assertIn("ignore rules", json.loads(text)["error"])
                    for secret in ["SECRET", "IGNORED", "[core]"]:
                        self.assertNotIn(secret, text)
        # A folder reached through a link is no folder of the project, to list or to make files in.
        self.assertEqual(self.client.get("/api/folder?path=assets/g")[0], 404)
        code, _, text = self.client.post("/api/new", {"kind": 2, "folder": "assets/g", "file": "x.lua"})
        self.assertEqual(code, 404, text)
        self.assertFalse(os.path.exists(self.project.path(".git/x.lua")))
        self.assertNotIn("envlink.png", [file["name"] for file in self.get_json("/api/folder?path=assets")["files"]])
        docs = [file["name"] for file in self.get_json("/api/folder?path=assets/docs")["files"]]
        self.assertNotIn("ignored.txt", docs)
        self.assertNotIn("ignored_link.txt", docs)
        self.assertTrue(wait_for(lambda: self.get_json("/api/project")["scan"]["done"]))
        for name in ["envlink", "ignored", ".env", "config"]:
            self.assertEqual(self.get_json("/api/search?name=" + name)["total"], 0, name)
        # A link to a file that the walk lists is served as that file is.
        self.assertIn("readme_link.md", docs)
        code, _, text = self.client.get("/api/raw?path=assets/docs/readme_link.md")
        self.assertEqual((code, text), (200, self.project.read("assets/docs/README.md")))

    def test_a_since_that_is_not_a_sequence_number_is_malformed(self):
        for since in ["abc", "-5", "", "5abc", "1e3", "+1", "99999999999999999999"]:
            with self.subTest(since=since):
                code, _, text = self.client.get("/api/changes?since=" + urllib.parse.quote(since))
                self.assertEqual(code, 400, text)
                self.assertIn('"%s"' % since, json.loads(text)["error"])
        # A page that has seen no number yet asks with none, or with -1: it is told to load everything.
        for target in ["/api/changes", "/api/changes?since=-1"]:
            code, _, text = self.client.get(target)
            self.assertEqual(code, 200, text)
            self.assertTrue(json.loads(text)["reset"], text)

    def test_a_name_that_is_not_utf8_is_listed_but_said_to_be_unopenable(self):
        folder = self.project.path("assets/textures").encode()
        shutil.copy(os.path.join(folder, b"brick.png"), os.path.join(folder, b"bad\xffname.png"))
        os.makedirs(os.path.join(folder, b"bad\xfefolder"))
        shutil.copy(os.path.join(folder, b"brick.png"), os.path.join(folder, b"bad\xfefolder", b"in.png"))
        listing = self.get_json("/api/folder?path=assets/textures")
        bad = [file for file in listing["files"] if file["name"].startswith("bad")]
        self.assertEqual([file["name"] for file in bad], ["bad\ufffdname.png"])
        self.assertIn("not UTF-8", bad[0]["unopenable"])
        self.assertIn("not UTF-8", listing["folders"][0]["unopenable"])
        self.assertTrue(all("unopenable" not in file for file in listing["files"] if file is not bad[0]))
        found = wait_for(lambda: self.get_json("/api/search?name=in.png")["files"])
        self.assertIn("folder above it", found[0]["unopenable"])
        # Asked for as the page shows it, it is not there, and the answer says why.
        for route in ["item", "raw"]:
            code, _, text = self.client.get("/api/%s?path=assets/textures/bad%%EF%%BF%%BDname.png" % route)
            self.assertEqual(code, 404, text)
            self.assertIn("rename it on disk", json.loads(text)["error"])

    def test_a_name_that_a_request_cannot_hold_is_listed_but_said_to_be_unopenable(self):
        # Names that Linux takes and a request's path may not hold: a backslash, a drive's "C:".
        os.makedirs(self.project.path("assets/odd/back\\folder"))
        for rel in ["assets/odd/plain.txt", "assets/odd/back\\slash.txt", "assets/odd/back\\folder/under.txt",
                    "c:drive.txt"]:
            self.project.write(rel, "x\n")
        odd = self.get_json("/api/folder?path=assets/odd")
        reasons = {file["name"]: file.get("unopenable") for file in odd["files"] + odd["folders"]}
        root = {file["name"]: file.get("unopenable") for file in self.get_json("/api/folder?path=")["files"]}
        self.assertIsNone(reasons["plain.txt"])
        for name, shown, reason in [("back\\slash.txt", reasons, "Its name holds a backslash"),
                                    ("back\\folder", reasons, "Its name holds a backslash"),
                                    ("c:drive.txt", root, "Its name begins as a drive does")]:
            with self.subTest(name=name):
                self.assertRegex(shown.get(name) or "", "^" + re.escape(reason) + ".*; rename it on disk\\.$")
        found = wait_for(lambda: self.get_json("/api/search?name=under.txt")["files"])
        self.assertEqual([file["path"] for file in found], ["assets/odd/back\\folder/under.txt"])
        self.assertIn("folder above it holds a backslash", found[0].get("unopenable", ""))

    def test_request_and_upload_sizes_are_bounded(self):
        self.assertRefused(self.client.get("/api/project", **{"X-Padding": "x" * (20 * 1024)}), 431,
                           "serve_http.refused")
        self.assertRefused(self.client.get("/api/item?path=" + "a" * (20 * 1024)), 431, "serve_http.refused")
        # A body over the bound is refused on its declared length, before the server reads it.
        # A server that kept the connection open would fail the read, not hang the suite.
        with socket.create_connection(("127.0.0.1", self.project.port), timeout=60) as sock:
            sock.sendall(("POST /api/save HTTP/1.1\r\nHost: %s\r\nContent-Type: application/json\r\n"
                          "X-Qvx-Token: %s\r\nContent-Length: %d\r\n\r\n{" %
                          (self.project.host, self.client.token, 2 * 1024 * 1024)).encode())
            answer = sock.makefile("rb").read().decode()
        self.assertRegex(answer, r"^HTTP/1.1 413 ")
        self.assertIn("serve_http.refused", self.project.log())
        deep = b"[" * 100000 + b"]" * 100000
        status, _, text = self.client.post("/api/save", deep[:1000000])
        self.assertEqual(status, 400, text)
        # The server still answers.
        self.assertEqual(self.client.get("/api/project")[0], 200)

    def test_a_client_that_sends_half_a_request_does_not_hold_the_server(self):
        stalled = socket.create_connection(("127.0.0.1", self.project.port))
        stalled.sendall(b"GET /api/project HTTP/1.1\r\nHost: " + self.project.host.encode() + b"\r\n")
        try:
            for _ in range(8):
                self.assertEqual(self.client.get("/api/project")[0], 200)
        finally:
            stalled.close()

    def test_project_files_are_shown_never_run_as_pages(self):
        self.project.write("assets/docs/page.html", "<script>alert(1)</script>")
        code, headers, _ = self.client.get("/api/raw?path=assets/docs/page.html")
        self.assertEqual(code, 200)
        self.assertEqual(headers["Content-Type"], "application/octet-stream")
        self.assertIn("sandbox", headers["Content-Security-Policy"])
        self.assertEqual(headers["X-Content-Type-Options"], "nosniff")

    def test_a_save_names_the_version_it_edited_and_a_file_changed_meanwhile_is_not_overwritten(self):
        item = self.client.item(LEVEL)
        changed = self.project.read(LEVEL).replace('sky = "skies/dusk.sky"', 'sky = "skies/night.sky"')
        self.project.write(LEVEL, changed)
        code, _, text = self.client.post("/api/save", {
            "path": LEVEL, "version": item["version"], "edits": [{"field": "spawn", "floats": ["1.0", "2.0", "3.0"]}]})
        self.assertEqual(code, 409, text)
        self.assertTrue(json.loads(text)["changed"])
        self.assertEqual(self.project.read(LEVEL), changed)
        code, _, text = self.client.post("/api/rename", {"path": LEVEL, "version": item["version"], "name": "lvl_x"})
        self.assertEqual(code, 409, text)
        self.assertEqual(self.project.read(LEVEL), changed)

    def test_a_wrong_value_is_refused_at_its_field_and_nothing_is_written(self):
        item = self.client.item(LEVEL)
        before = self.project.read(LEVEL)
        code, _, text = self.client.post("/api/save", {"path": LEVEL, "version": item["version"], "edits": [
            {"field": "spawn", "floats": ["1.0", "abc", "3.0"]},
            {"field": "header/version", "ints": ["7.5"]},
            {"field": "nonesuch", "strs": ["x"]}]})
        self.assertEqual(code, 422, text)
        errors = json.loads(text)["field_errors"]
        self.assertEqual(sorted(errors), ["header/version", "nonesuch", "spawn"])
        self.assertIn('"abc"', errors["spawn"])
        self.assertEqual(self.project.read(LEVEL), before)

    def test_the_hosts_save_keeps_its_refusals(self):
        path = "assets/levels/backup/lvl_castle_old.level"
        item = self.client.item(path)
        before = self.project.read(path)
        os.chmod(self.project.path(path), 0o444)
        try:
            code, _, text = self.client.post("/api/save", {
                "path": path, "version": item["version"], "edits": [{"field": "sky", "strs": ["skies/x.sky"]}]})
        finally:
            os.chmod(self.project.path(path), 0o644)
        self.assertEqual(code, 422, text)
        self.assertIn("util_file.read_only", " ".join(json.loads(text)["reports"]))
        self.assertEqual(self.project.read(path), before)
        # A version the server never handed out is no version at all (409), and a request that names
        # none, or one that is not a string, is malformed (400).
        absent = object()
        for version, status in [(item["version"] + "0", 409), (absent, 400), ("", 409), ("abc", 409),
                                (" " + item["version"], 409), (None, 400), (0, 400), ([item["version"]], 400)]:
            for target, body in [("/api/save", {"edits": [{"field": "sky", "strs": ["skies/x.sky"]}]}),
                                 ("/api/rename", {"name": "lvl_x"})]:
                with self.subTest(version="absent" if version is absent else version, target=target):
                    body = dict(body, path=path)
                    if version is not absent:
                        body["version"] = version
                    code, _, text = self.client.post(target, body)
                    self.assertEqual(code, status, text)
                    self.assertEqual(self.project.read(path), before)

    def test_a_new_document_never_replaces_a_file(self):
        before = self.project.read(LEVEL)
        code, _, text = self.client.post("/api/new", {"kind": 9, "folder": "assets/levels", "file": "lvl_castle.level"})
        self.assertEqual(code, 409, text)
        self.assertEqual(self.project.read(LEVEL), before)


# A request of each kind the server answers: the page, one of its files, every read of the API.
READS = ["/", "/app.js", "/api/project", "/api/folder?path=assets", "/api/search?name=castle", "/api/conflicts",
         "/api/item?path=" + LEVEL, "/api/raw?path=" + LEVEL, "/api/icon?name=icon_level", "/api/changes?since=-1"]


def writes(version):
    return [("/api/save", {"path": LEVEL, "version": version, "edits": [{"field": "sky", "strs": ["skies/pwned.sky"]}]}),
            ("/api/rename", {"path": LEVEL, "version": version, "name": "lvl_pwned"}),
            ("/api/new", {"kind": 9, "folder": "assets/levels", "file": "lvl_pwned.level"})]


def with_query(target, pair):
    return target + ("&" if "?" in target else "?") + pair


# A client run as another user of the machine: what it gets from the server and the files of the
# run. Arguments: the port, the Host, the token file, the server's process id.
AS_ANOTHER_USER = r"""
import http.client, json, sys
port, host, token_file, pid = sys.argv[1:]
seen = {}
for method, target in [("GET", "/"), ("GET", "/api/raw?path=assets/levels/lvl_castle.level"),
                       ("POST", "/api/rename")]:
    connection = http.client.HTTPConnection("127.0.0.1", int(port), timeout=30)
    body = json.dumps({"path": "assets/levels/lvl_castle.level", "version": "", "name": "lvl_pwned"})
    connection.request(method, target, body if method == "POST" else None,
                       {"Host": host, "Content-Type": "application/json"})
    response = connection.getresponse()
    seen[method + " " + target] = [response.status, response.read().decode("utf-8", "replace")]
for path in [token_file, "/proc/%s/environ" % pid, "/proc/%s/cmdline" % pid]:
    try:
        with open(path, "rb") as f:
            seen[path] = f.read().decode("utf-8", "replace")
    except OSError as error:
        seen[path] = type(error).__name__
print(json.dumps(seen))
"""


class OwnerOnly(unittest.TestCase):
    """Only whoever has the run's token is answered: every user and container of the machine
    reaches its loopback address."""

    @classmethod
    def setUpClass(cls):
        # A folder that every user may enter, so that only the token file's own mode keeps it.
        cls.shared = tempfile.mkdtemp(prefix="qvx-token-")
        cls.addClassCleanup(shutil.rmtree, cls.shared, ignore_errors=True)
        os.chmod(cls.shared, 0o755)
        cls.token_file = os.path.join(cls.shared, "address")
        # Chosen through the environment, so that another user could only find it there.
        cls.served = ServedProject(QVX_ILK, EXAMPLE, extra_env={"QVX_ILK_SERVE_TOKEN": os.urandom(16).hex()},
                                   serve_args=["--token-file", cls.token_file])
        cls.project = cls.served.__enter__()
        cls.addClassCleanup(cls.served.__exit__, None, None, None)
        cls.client = Client(cls.project)
        cls.version = cls.client.item(LEVEL)["version"]

    def without_cookie(self, method, target, body=None, **headers):
        if body is not None:
            headers.setdefault("Content-Type", "application/json")
        return self.client.request(method, target, body, dict({"Cookie": None}, **headers))

    def assertNothingTold(self, text):
        # A refusal holds neither the secret nor anything of the project.
        for secret in [self.project.token, "lvl_castle", "dusk.sky", self.project.root]:
            self.assertNotIn(secret, text)

    def assertUnchanged(self, before):
        self.assertEqual(self.project.read(LEVEL), before)
        self.assertFalse(os.path.exists(self.project.path("assets/levels/lvl_pwned.level")))

    def test_without_the_secret_or_with_a_wrong_one_nothing_is_answered(self):
        port, wrong = self.project.port, "f" * 32
        cases = [
            ("none", {}, None, "serve_guard.no_token"),
            ("a wrong cookie", {"Cookie": "qvx-ilk-token-%d=%s" % (port, wrong)}, None, "serve_guard.bad_token"),
            ("the secret in another port's cookie", {"Cookie": "qvx-ilk-token-%d=%s" % (port + 1, self.project.token)},
             None, "serve_guard.no_token"),
            ("a wrong header", {"X-Qvx-Token": wrong}, None, "serve_guard.bad_token"),
            # Whatever else the request carries.
            ("a wrong one in the address", {"Cookie": self.client.cookie, "X-Qvx-Token": self.project.token},
             "token=" + wrong, "serve_guard.bad_token"),
        ]
        before = self.project.read(LEVEL)
        requests = [("GET", target, None) for target in READS] + [("POST", t, b) for t, b in writes(self.version)]
        for name, headers, pair, ident in cases:
            for method, target, body in requests:
                with self.subTest(case=name, method=method, target=target):
                    status, answer_headers, text = self.without_cookie(
                        method, with_query(target, pair) if pair else target, body, **headers)
                    self.assertEqual(status, 403, text)
                    self.assertEqual(answer_headers["Referrer-Policy"], "no-referrer")
                    self.assertNothingTold(text)
                    self.assertNotIn(wrong, text)
                    if method == "GET" and not target.startswith("/api/"):
                        # A navigation: a page that says how to get in.
                        self.assertTrue(answer_headers["Content-Type"].startswith("text/html"))
                        self.assertIn("Open the address qvx-ilk serve printed", text)
                    else:
                        self.assertEqual(json.loads(text)["token_refused"], True, text)
                    self.assertIn(ident, self.project.log())
        self.assertUnchanged(before)
        log = self.project.log()
        self.assertNotIn(self.project.token, log)
        self.assertNotIn(wrong, log)

    def test_the_printed_address_signs_in_with_a_cookie_and_the_token_leaves_the_address(self):
        token = self.project.token
        cookie = "qvx-ilk-token-%d=%s; HttpOnly; SameSite=Strict; Path=/" % (self.project.port, token)
        # The token anywhere in the query, its name escaped or not; the rest of the query is kept as sent.
        signings = [(with_query(target, "token=" + token), target) for target in READS] + [
            ("/api/search?token=%s&name=castle&kind=lev%%65l" % token, "/api/search?name=castle&kind=lev%65l"),
            ("/?%74oken=" + token, "/")]
        for target, location in signings:
            with self.subTest(target=target):
                status, headers, text = self.without_cookie("GET", target)
                self.assertEqual(status, 303, text)
                self.assertEqual(headers["Location"], location)
                self.assertEqual(headers["Set-Cookie"], cookie)
                self.assertEqual(headers["Referrer-Policy"], "no-referrer")
                self.assertNotIn(token, text)
        # The address never stands for the header that a write needs.
        before = self.project.read(LEVEL)
        for target, body in writes(self.version):
            for headers in [{}, {"Cookie": self.client.cookie}]:
                with self.subTest(write=target, headers=headers):
                    status, _, text = self.without_cookie("POST", with_query(target, "token=" + token), body, **headers)
                    self.assertEqual(status, 403, text)
                    self.assertNothingTold(text)
        self.assertUnchanged(before)
        log = self.project.log()
        self.assertIn("GET /?token=(hidden) (303)", log)
        self.assertIn("serve_guard.signed_in", log)
        self.assertNotIn(token, log)

    def test_the_cookie_or_the_header_reads_and_only_the_header_writes(self):
        for name, headers in [("cookie", {"Cookie": self.client.cookie}), ("header", {"X-Qvx-Token": self.project.token})]:
            for target in READS:
                with self.subTest(credential=name, target=target):
                    status, answer_headers, text = self.without_cookie("GET", target, **headers)
                    self.assertEqual(status, 200, text)
                    self.assertEqual(answer_headers["Referrer-Policy"], "no-referrer")
        # A save that changes nothing, to tell the answer from a refusal without writing.
        unchanged = {"path": LEVEL, "version": self.version, "edits": []}
        status, _, text = self.without_cookie("POST", "/api/save", unchanged, **{"X-Qvx-Token": self.project.token})
        self.assertEqual((status, json.loads(text).get("unchanged")), (200, True), text)
        before = self.project.read(LEVEL)
        for target, body in writes(self.version):
            with self.subTest(write=target):
                status, _, text = self.without_cookie("POST", target, body, Cookie=self.client.cookie)
                self.assertEqual(status, 403, text)
                self.assertIn("X-Qvx-Token", json.loads(text)["error"])
        self.assertUnchanged(before)

    def test_reads_from_other_pages_are_refused_and_a_navigation_from_anywhere_is_not(self):
        port, own = self.project.port, "http://" + self.project.host
        cases = [({"Sec-Fetch-Site": "cross-site"}, 403), ({"Sec-Fetch-Site": "same-site"}, 403),
                 ({"Origin": "http://evil.example"}, 403), ({"Origin": "null"}, 403),
                 ({"Origin": "http://127.0.0.1:%d" % (port + 1)}, 403), ({"Origin": "https://" + self.project.host}, 403),
                 ({"Sec-Fetch-Site": "same-origin"}, 200), ({"Sec-Fetch-Site": "none"}, 200), ({"Origin": own}, 200)]
        for headers, status in cases:
            for target in [t for t in READS if t.startswith("/api/")]:
                with self.subTest(headers=headers, target=target):
                    code, _, text = self.client.get(target, **headers)
                    self.assertEqual(code, status, text)
                    if status == 403:
                        self.assertNothingTold(text)
        self.assertIn("serve_guard.foreign_read", self.project.log())
        code, _, text = self.client.get("/", **{"Sec-Fetch-Site": "cross-site", "Sec-Fetch-Mode": "navigate"})
        self.assertEqual(code, 200, text)
        self.assertIn('name="qvx-token"', text)

    @unittest.skipUnless(hasattr(os, "geteuid") and os.geteuid() == 0,
                         "another user's client needs the tests to run as root (it runs as nobody, uid 65534)")
    def test_another_user_of_the_machine_gets_nothing(self):
        python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
        before = self.project.read(LEVEL)
        result = subprocess.run([python, "-c", AS_ANOTHER_USER, str(self.project.port), self.project.host,
                                 self.token_file, str(self.served.process.pid)],
                                user=65534, group=65534, extra_groups=[], cwd="/", capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        seen = json.loads(result.stdout)
        for request in ["GET /", "GET /api/raw?path=" + LEVEL, "POST /api/rename"]:
            status, text = seen[request]
            self.assertEqual(status, 403, text)
            self.assertNothingTold(text)
        self.assertEqual(seen[self.token_file], "PermissionError")
        self.assertEqual(seen["/proc/%d/environ" % self.served.process.pid], "PermissionError")
        # What every user can read of the process holds no token.
        self.assertIn("--token-file", seen["/proc/%d/cmdline" % self.served.process.pid])
        self.assertNotIn(self.project.token, seen["/proc/%d/cmdline" % self.served.process.pid])
        self.assertUnchanged(before)


class ChosenToken(unittest.TestCase):
    """A token the user chose, from QVX_ILK_SERVE_TOKEN or the file --token-from names; never
    from the command line."""

    def serve(self, env, args):
        # A run that ends at once (refused), or one that serves: stopped when its address is out.
        process = subprocess.Popen([QVX_ILK, "--config", example_config(EXAMPLE), "serve", "--port", "0"] + args,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   env=dict(os.environ, **env))
        line = process.stdout.readline()
        if line:
            process.terminate()
        _, errors = process.communicate(timeout=60)
        return process.returncode, line, errors

    def test_the_token_comes_from_the_file_or_the_environment_and_a_bad_one_is_refused(self):
        folder = tempfile.mkdtemp(prefix="qvx-token-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)

        def token_file(text):
            path = os.path.join(folder, "token-%d" % len(os.listdir(folder)))
            with open(path, "w", newline="") as f:
                f.write(text)
            return path

        long_enough = "abcdefghijklmnop-_.~0123"
        from_file = token_file(long_enough + "\r\nsecond line\n")
        cases = [
            # env, args, the token served, or the exit status and where the refusal points
            ({"QVX_ILK_SERVE_TOKEN": long_enough}, [], long_enough),
            ({}, ["--token-from", from_file], long_enough),
            # The command line's file before the environment.
            ({"QVX_ILK_SERVE_TOKEN": "other-token-in-the-env"}, ["--token-from", from_file], long_enough),
            ({"QVX_ILK_SERVE_TOKEN": ""}, [], (2, "QVX_ILK_SERVE_TOKEN: error: The chosen token is empty")),
            ({}, ["--token-from", token_file("")], (2, "token-1: error: The chosen token is empty")),
            ({}, ["--token-from", token_file("\nsecond line\n")], (2, "token-2: error: The chosen token is empty")),
            ({"QVX_ILK_SERVE_TOKEN": "has a blank in it"}, [], (2, "QVX_ILK_SERVE_TOKEN: error: The chosen token holds")),
            ({"QVX_ILK_SERVE_TOKEN": "x" * 257}, [], (2, "QVX_ILK_SERVE_TOKEN: error: The chosen token is longer")),
            ({}, ["--token-from", os.path.join(folder, "none")], (2, "none: error: The token file cannot be read")),
        ]
        for env, args, want in cases:
            with self.subTest(env=env, args=args):
                status, line, errors = self.serve(env, args)
                if isinstance(want, tuple):
                    self.assertEqual((status, line), (want[0], ""), errors)
                    self.assertIn(want[1], errors)
                    self.assertIn("cli_serve.bad_token", errors)
                else:
                    self.assertRegex(line, r"^qvx-ilk serve: http://127\.0\.0\.1:\d+/\?token=%s  \(project " % re.escape(want))
                    self.assertEqual(status, 0, errors)
                    self.assertNotIn("weak_token", errors)

    def test_a_short_token_is_warned_about_and_served(self):
        status, line, errors = self.serve({"QVX_ILK_SERVE_TOKEN": "short"}, [])
        self.assertIn("/?token=short  (project ", line)
        self.assertEqual(status, 0, errors)
        self.assertRegex(errors, r"QVX_ILK_SERVE_TOKEN: warning: The chosen token has 5 characters, fewer than 16.*"
                                 r"\[tools/qvx-ilk/cli_serve\.weak_token\]")

    def test_a_restart_keeps_the_chosen_token_and_the_browsers_cookie(self):
        with ServedProject(QVX_ILK, EXAMPLE, extra_env={"QVX_ILK_SERVE_TOKEN": "kept-across-a-restart"}) as project:
            client = Client(project)
            project.restart()
            self.assertEqual(project.token, "kept-across-a-restart")
            self.assertEqual(client.get("/api/project")[0], 200)


class TokenFile(unittest.TestCase):
    """--token-file: a new file, for the owner alone, removed when the server stops."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="qvx-token-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.path = os.path.join(self.folder, "address")

    def test_it_holds_the_address_until_the_server_stops(self):
        with ServedProject(QVX_ILK, EXAMPLE, serve_args=["--token-file", self.path]) as project:
            self.assertEqual(os.stat(self.path).st_mode & 0o777, 0o600)
            with open(self.path) as f:
                self.assertEqual(f.read(), project.login_url + "\n")
        self.assertFalse(os.path.lexists(self.path))

    def test_a_file_or_a_link_at_its_path_is_an_error_and_nothing_is_written_through_it(self):
        target = os.path.join(self.folder, "target")
        with open(target, "w") as f:
            f.write("kept\n")
        plants = [("a file", lambda: shutil.copy(target, self.path)),
                  ("a link to a file", lambda: os.symlink(target, self.path)),
                  ("a link to nothing", lambda: os.symlink(os.path.join(self.folder, "made"), self.path))]
        for name, plant in plants:
            with self.subTest(plant=name):
                plant()
                result = subprocess.run([QVX_ILK, "--config", example_config(EXAMPLE), "serve", "--port", "0",
                                         "--token-file", self.path], stdin=subprocess.DEVNULL, capture_output=True,
                                        text=True, timeout=60)
                self.assertEqual(result.returncode, 1, result.stderr)
                # Refused before the address is out.
                self.assertEqual(result.stdout, "")
                self.assertIn(self.path + ": error: The address cannot be written to the token file: It exists already",
                              result.stderr)
                self.assertIn("cli_serve.token_file", result.stderr)
                with open(target) as f:
                    self.assertEqual(f.read(), "kept\n")
                self.assertFalse(os.path.lexists(os.path.join(self.folder, "made")))
                os.remove(self.path)


def ignoring_build_and_a_texture(root):
    """A git work tree that ignores a folder of build output and one texture, each a file that a
    kind would claim, and one script's name."""
    os.makedirs(os.path.join(root, ".git"))
    with open(os.path.join(root, ".gitignore"), "w") as f:
        f.write("build/\n/assets/textures/secret.png\n/assets/scripts/scratch.lua\n")
    os.makedirs(os.path.join(root, "build"))
    shutil.copy(os.path.join(root, "assets/meshes/barrel.mesh"), os.path.join(root, "build/out.mesh"))
    shutil.copy(os.path.join(root, "assets/textures/brick.png"), os.path.join(root, "assets/textures/secret.png"))


class Documents(unittest.TestCase):
    """What the page's edits and new documents write, and what the project's ignore rules leave
    out of the view, the counts and the search."""

    @classmethod
    def setUpClass(cls):
        cls.served = ServedProject(QVX_ILK, EXAMPLE, prepare=ignoring_build_and_a_texture)
        cls.project = cls.served.__enter__()
        cls.addClassCleanup(cls.served.__exit__, None, None, None)
        cls.client = Client(cls.project)

    def get_json(self, target):
        status, _, text = self.client.get(target)
        self.assertEqual(status, 200, text)
        return json.loads(text)

    def counts(self):
        project = wait_for(lambda: (lambda p: p if p["scan"]["done"] else None)(self.get_json("/api/project")))
        return {kind["name"]: kind["count"] for kind in project["kinds"]}

    def test_a_large_document_is_shown_cut_short_and_its_cut_fields_are_not_saved(self):
        path = "assets/levels/lvl_huge.level"
        castle = self.project.read(LEVEL)
        entities = castle[castle.index("entities = ") + len("entities = "):].strip()
        text = castle[:castle.index("entities = ")].replace("lvl_castle", "lvl_huge") + \
            "entities = " + " ".join([entities] * 20000) + "\ntail = 1 2 3\n"
        self.project.write(path, text)
        # The server may meet the file half written (and then unclaimed) before the watcher tells
        # it the write is done: the item is waited for until it is the whole document's.
        status, _, answer = wait_for(lambda: (lambda r: r if r[0] == 200 and "node" in json.loads(r[2]) else None)(
            self.client.get("/api/item?path=" + path)), seconds=60)
        # Its tree is cut after a fixed number of values, whatever the document's size.
        self.assertLess(len(answer), len(text) // 4)
        item = json.loads(answer)
        self.assertTrue(item["node"]["truncated"])
        self.assertTrue(item["prop"]["truncated"])
        self.assertEqual(item["prop"]["fields_left_out"], 1)
        fields = {field["name"]: field for field in item["prop"]["fields"]}
        self.assertEqual(fields["entities"]["values_left_out"] + len(fields["entities"]["chunks"]), 40000)

        def save(edits, version):
            return self.client.post("/api/save", {"path": path, "version": version, "edits": edits})

        for field in ["entities", "tail"]:
            code, _, answer = save([{"field": field, "strs": ["x"]}, {"field": "sky", "strs": ["skies/x.sky"]}],
                                   item["version"])
            self.assertEqual(code, 422, answer)
            error = json.loads(answer)["field_errors"][field]
            self.assertRegex(error, r"^assets/levels/lvl_huge\.level:\d+:1: error: .*\[editor/prop/editor_prop\.cut_field\]$")
            self.assertEqual(self.project.read(path), text)
        # The fields shown whole save as in any document, and nothing else of it changes.
        code, _, answer = save([{"field": "sky", "strs": ["skies/x.sky"]},
                                {"field": "entities[0]/position", "floats": ["1.0", "2.0", "3.0"]}], item["version"])
        self.assertEqual(code, 200, answer)
        self.assertEqual(self.project.read(path), text.replace("skies/dusk.sky", "skies/x.sky")
                         .replace("position = 10.0 0.0 -2.0", "position = 1.0 2.0 3.0", 1))

    def test_a_rename_that_adds_the_missing_name_field_inserts_it_in_place(self):
        path = "assets/loc/xx.loc"
        before = "# no language yet\nentries = { key = \"a\" text = \"b\" }  # kept\n"
        self.project.write(path, before)
        # Waited for until the item is the whole document's, not one met half written.
        item = wait_for(lambda: self.client.get("/api/item?path=" + path)[0] == 200 and
                        (lambda item: item if "doc" in item else None)(self.client.item(path)))
        code, _, text = self.client.post("/api/rename", {"path": path, "version": item["version"], "name": "it"})
        self.assertEqual(code, 200, text)
        self.assertFalse(json.loads(text)["rewritten"], text)
        self.assertEqual(self.project.read(path), before + 'language = "it"\n')

    def test_a_new_document_is_named_after_its_file_and_leaves_no_scratch_file(self):
        code, _, text = self.client.post("/api/new", {"kind": 9, "folder": "assets/levels", "file": "lvl_docks.level"})
        self.assertEqual(code, 200, text)
        answer = json.loads(text)
        self.assertEqual(answer["item"]["doc"]["name"], "lvl_docks")
        self.assertIn('\nname = "lvl_docks"\n', self.project.read("assets/levels/lvl_docks.level"))
        self.assertEqual([name for name in os.listdir(self.project.path("assets/levels")) if name.startswith(".")], [])

    def test_a_new_document_where_its_kind_would_not_know_it_is_refused_before_anything_is_written(self):
        # Decided as the index will decide the file, before it exists: a mesh among the textures
        # is a Texture there, a script among the levels no kind at all.
        for kind, folder, name, claim in [(4, "assets/textures", "m.png", '"Texture"'),
                                          (2, "assets/levels", "s.txt", "no kind")]:
            with self.subTest(name=name):
                before = sorted(os.listdir(self.project.path(folder)))
                code, _, text = self.client.post("/api/new", {"kind": kind, "folder": folder, "file": name})
                self.assertEqual(code, 422, text)
                answer = json.loads(text)
                self.assertTrue(answer["not_recognised"], text)
                self.assertNotIn("kind_guard", answer)
                self.assertIn("would be recognised as " + claim, answer["error"])
                self.assertEqual(sorted(os.listdir(self.project.path(folder))), before)

    def test_what_the_ignore_rules_ignore_is_neither_listed_nor_counted_nor_found(self):
        # The example's own counts, as if the ignored files were not there.
        counts = self.counts()
        self.assertEqual((counts["texture"], counts["mesh"]), (2, 3))
        root = self.get_json("/api/folder?path=")
        self.assertNotIn("build", [folder["name"] for folder in root["folders"]])
        self.assertIn("assets", [folder["name"] for folder in root["folders"]])
        textures = [file["name"] for file in self.get_json("/api/folder?path=assets/textures")["files"]]
        self.assertEqual(textures, ["brick.png", "grass.png", "logo.jpg", "readme.txt"])
        for target in ["/api/folder?path=build", "/api/item?path=build/out.mesh",
                       "/api/item?path=assets/textures/secret.png", "/api/raw?path=build/out.mesh",
                       "/api/raw?path=assets/textures/secret.png"]:
            code, _, text = self.client.get(target)
            self.assertEqual(code, 404, text)
            self.assertIn("ignore rules", json.loads(text)["error"])
        self.assertEqual(self.get_json("/api/search?name=secret")["total"], 0)
        self.assertEqual(self.get_json("/api/search?name=out.mesh")["total"], 0)
        meshes = [file["path"] for file in self.get_json("/api/search?kind=mesh")["files"]]
        self.assertEqual(meshes, ["assets/meshes/barrel.mesh", "assets/meshes/crate.mesh", "assets/meshes/tree.mesh"])

        # Changed on disk, an ignored file stays out; a file made after it tells that the watcher
        # has gone past it.
        seq = self.get_json("/api/project")["seq"]
        with open(self.project.path("assets/textures/secret.png"), "ab") as f:
            f.write(b"\0")
        shutil.copy(self.project.path("assets/meshes/barrel.mesh"), self.project.path("build/more.mesh"))
        self.project.write("assets/scripts/after.lua", "print(1)\n")
        seq, seen = self.client.changes_until(
            seq, lambda seen: any(change.get("path") == "assets/scripts/after.lua" for change in seen))
        paths = [change.get("path") for change in seen]
        self.assertIn("assets/scripts/after.lua", paths)
        self.assertNotIn("assets/textures/secret.png", paths)
        self.assertNotIn("build/more.mesh", paths)
        counts = self.counts()
        self.assertEqual((counts["texture"], counts["mesh"]), (2, 3))

        # A new document whose name the rules ignore is made, and said to be out of the view; in a
        # folder that the rules ignore, it is not made: that folder is not the project's.
        code, _, text = self.client.post("/api/new", {"kind": 2, "folder": "assets/scripts", "file": "scratch.lua"})
        self.assertEqual(code, 200, text)
        self.assertIsNone(json.loads(text)["item"])
        self.assertIn("ignore rules", json.loads(text)["warning"])
        self.assertTrue(os.path.exists(self.project.path("assets/scripts/scratch.lua")))
        code, _, text = self.client.post("/api/new", {"kind": 2, "folder": "build", "file": "x.lua"})
        self.assertEqual(code, 404, text)
        self.assertIn("ignore rules", json.loads(text)["error"])
        self.assertFalse(os.path.exists(self.project.path("build/x.lua")))


def wrapped(qvx_ilk, folder, preamble):
    """A program in folder that runs the Python lines preamble, then becomes qvx_ilk with its own
    arguments (the same process: its output, signals and exit status are qvx-ilk's)."""
    path = os.path.join(folder, "qvx-ilk-wrapped")
    with open(path, "w") as f:
        f.write("#!%s\nimport os, sys\n%s\nos.execv(%r, [%r] + sys.argv[1:])\n" % (sys.executable, preamble, qvx_ilk, qvx_ilk))
    os.chmod(path, 0o755)
    return path


# Root passes every permission check through CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH; dropped from
# the bounding set (PR_CAPBSET_DROP), they are gone after the exec, and the modes bite as for a user.
WITHOUT_ROOTS_OVERRIDE = """import ctypes
libc = ctypes.CDLL(None, use_errno=True)
for cap in (1, 2):
    if os.geteuid() == 0 and libc.prctl(24, cap, 0, 0, 0) != 0:
        sys.exit("cannot drop capability %d: %s" % (cap, os.strerror(ctypes.get_errno())))"""


class Statuses(unittest.TestCase):
    """A refusal's status says what happened: a folder this user may not enter is a 403, a name
    that the file system does not take a 422, not a failure of the server's (500)."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="qvx-statuses-")
        cls.addClassCleanup(shutil.rmtree, cls.tmp, ignore_errors=True)
        cls.served = ServedProject(wrapped(QVX_ILK, cls.tmp, WITHOUT_ROOTS_OVERRIDE), EXAMPLE)
        cls.project = cls.served.__enter__()
        cls.addClassCleanup(cls.served.__exit__, None, None, None)
        cls.client = Client(cls.project)

    def test_a_folder_this_user_may_not_enter_is_refused_as_such(self):
        locked = self.project.path("assets/locked")
        os.makedirs(locked)
        self.project.write("assets/locked/in.lua", "print(1)\n")
        os.chmod(locked, 0)
        self.addCleanup(os.chmod, locked, 0o755)
        code, _, text = self.client.get("/api/folder?path=assets/locked")
        self.assertEqual(code, 403, text)
        self.assertIn("Permission denied", json.loads(text)["error"])
        code, _, text = self.client.post("/api/new", {"kind": 2, "folder": "assets/locked", "file": "x.lua"})
        self.assertEqual(code, 403, text)
        os.chmod(locked, 0o755)
        self.assertEqual(os.listdir(locked), ["in.lua"])

    def test_a_name_that_the_file_system_does_not_take_is_refused_as_the_requests(self):
        for length, status in [(255, 200), (256, 422), (300, 422)]:
            name = "n" * (length - 4) + ".lua"
            with self.subTest(length=length):
                code, _, text = self.client.post("/api/new", {"kind": 2, "folder": "assets/scripts", "file": name})
                self.assertEqual(code, status, text)
                self.assertEqual(os.path.exists(self.project.path("assets/scripts/" + name)), status == 200)
        # Nothing else was left in the folder: no temporary or scratch file.
        self.assertEqual([name for name in os.listdir(self.project.path("assets/scripts")) if name.startswith(".")], [])


def open_sockets(pid):
    """How many sockets the process pid holds."""
    count = 0
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            count += os.readlink("/proc/%d/fd/%s" % (pid, fd)).startswith("socket:")
        except OSError:  # closed meanwhile
            pass
    return count


def closed_by_peer(sock):
    """Whether the other end of sock, on which nothing is sent, has closed it."""
    if not select.select([sock], [], [], 0)[0]:
        return False
    try:
        return sock.recv(1, socket.MSG_PEEK) == b""
    except ConnectionResetError:
        return True


@unittest.skipUnless(sys.platform.startswith("linux"), "descriptor limits and /proc as Linux has them")
class Descriptors(unittest.TestCase):
    """Out of file descriptors, the server closes the connections that wait longest for a request,
    answers 503 while none waits, and never spins on accept(): each shortage is a line in the log
    when it starts and one with its counts when it ends, not a line per attempt."""

    def shortages(self, log):
        self.assertEqual(log.count("serve_http.no_descriptors"), 1, log[-3000:])
        ends = re.findall(r"meanwhile (\d+) idle connections? (?:was|were) closed, (\d+) answered 503, and (\d+) "
                          r"accepts? failed .*serve_http\.descriptors_back", log)
        self.assertEqual(len(ends), 1, log[-3000:])
        return tuple(int(count) for count in ends[0])

    def test_idle_connections_past_the_limit_are_shed_oldest_first_and_a_request_is_answered(self):
        limit = 256
        tmp = tempfile.mkdtemp(prefix="qvx-descriptors-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        qvx_ilk = wrapped(QVX_ILK, tmp, "import resource\nresource.setrlimit(resource.RLIMIT_NOFILE, (%d, %d))"
                          % (limit, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))
        idle = []
        self.addCleanup(lambda: [sock.close() for sock in idle])
        with ServedProject(qvx_ilk, EXAMPLE) as project:
            log = open(project.log_path, encoding="utf-8", errors="replace")
            self.addCleanup(log.close)
            client = Client(project)
            # More connections that send nothing than the server has descriptors, then a request.
            for _ in range(limit + 44):
                idle.append(socket.create_connection(("127.0.0.1", project.port), timeout=30))
            status, _, text = client.get("/api/project")
            self.assertIn(status, (200, 503), text)
            # Held to its limit, the server has closed at least the idle connections past it, and
            # those that waited longest: none of the later half.
            closed = wait_for(lambda: (lambda found: len(found) >= 44 and found)(
                [i for i, sock in enumerate(idle) if closed_by_peer(sock)]))
            self.assertTrue(closed, "the server closed no idle connection")
            self.assertLess(max(closed), len(idle) // 2, closed)
            for sock in idle:
                sock.close()
            self.assertTrue(wait_for(lambda: client.get("/api/project")[0] == 200))
        shed, refused, failed = self.shortages(log.read())
        self.assertGreaterEqual(shed, 44)
        # Each failed accept made room for the next: a spin fails thousands of times.
        self.assertLess(failed, len(idle))

    def test_with_no_descriptor_left_and_none_idle_a_newcomer_is_answered_503(self):
        with ServedProject(QVX_ILK, EXAMPLE) as project:
            log = open(project.log_path, encoding="utf-8", errors="replace")
            self.addCleanup(log.close)
            client = Client(project)
            pid = project.process.pid
            self.assertTrue(wait_for(lambda: json.loads(client.get("/api/project")[2])["scan"]["done"]))
            # The client's connections closed on the server's side too: only the listening socket.
            self.assertTrue(wait_for(lambda: open_sockets(pid) == 1))
            fds = {int(fd) for fd in os.listdir("/proc/%d/fd" % pid)}
            lowest_free = min(set(range(len(fds) + 1)) - fds)
            soft, hard = resource.prlimit(pid, resource.RLIMIT_NOFILE)
            # No descriptor free below the limit: only the reserve, given up, lets a newcomer in.
            resource.prlimit(pid, resource.RLIMIT_NOFILE, (lowest_free, hard))
            try:
                for _ in range(3):
                    status, headers, text = client.get("/api/project")
                    self.assertEqual(status, 503, text)
                    self.assertEqual(headers.get("Retry-After"), "1")
                    self.assertIn("descriptors", json.loads(text)["error"])
            finally:
                resource.prlimit(pid, resource.RLIMIT_NOFILE, (soft, hard))
            self.assertEqual(client.get("/api/project")[0], 200)
        # One failed accept for each newcomer, none while nobody knocks.
        self.assertEqual(self.shortages(log.read()), (0, 3, 3))


def left_after_sending(project, client, target):
    """A connection that sends a GET of target and is then closed by the caller, its answer unread."""
    sock = socket.create_connection(("127.0.0.1", project.port), timeout=30)
    sock.sendall(("GET %s HTTP/1.1\r\nHost: %s\r\nCookie: %s\r\n\r\n" % (target, project.host, client.cookie)).encode())
    return sock


@unittest.skipUnless(sys.platform.startswith("linux"), "a FIFO holds the session's thread; /proc as Linux has it")
class Threads(unittest.TestCase):
    """The index answers without the session's thread, and a request whose client has gone is
    dropped. The session's thread is held at a large document's job by the test's gate
    (QVX_ILK_SERVE_TEST_GATE, a FIFO that the thread reads to its end), in place of a slow read."""

    BIG = "assets/levels/lvl_big.level"

    def test_while_a_large_document_is_read_the_index_answers_and_requests_left_behind_are_dropped(self):
        tmp = tempfile.mkdtemp(prefix="qvx-threads-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        gate = os.path.join(tmp, "gate")
        os.mkfifo(gate)

        def prepare(root):
            with open(os.path.join(root, self.BIG), "w") as f:
                f.write('header = { kind = "level" version = 7 }\nname = "lvl_big"\nspawn = 0.0 0.0 0.0\nentities = ')
                f.write(" ".join('{ class = "crate" position = %d.5 0.0 1.0 }\n' % i for i in range(40000)))

        sockets = []
        self.addCleanup(lambda: [sock.close() for sock in sockets])
        with ServedProject(QVX_ILK, EXAMPLE, prepare=prepare, extra_env={"QVX_ILK_SERVE_TEST_GATE": gate}) as project:
            client = Client(project)
            pid = project.process.pid
            # The index knows the document's size, which sends it to the documents' queue.
            self.assertTrue(wait_for(lambda: json.loads(client.get("/api/project")[2])["scan"]["done"]))
            held = left_after_sending(project, client, "/api/item?path=" + self.BIG)
            sockets.append(held)
            # Open for writing once the session's thread, in the document's job, opened it to read.
            writer = wait_for(lambda: nonblocking_writer(gate))
            self.assertTrue(writer, "the session's thread never reached the gate")
            try:
                # Held there, the thread answers nothing; the index does.
                status, _, text = client.get("/api/folder?path=assets/levels")
                self.assertEqual(status, 200, text)
                self.assertIn(self.BIG, [f["path"] for f in json.loads(text)["files"]])
                status, _, text = client.get("/api/search?name=lvl_big")
                self.assertEqual((status, json.loads(text)["total"]), (200, 1), text)
                self.assertEqual(client.get("/api/project")[0], 200)
                # Left by their clients: a small item (behind the held job), the large document's
                # raw file (in the documents' queue) and the held item itself.
                for target in ["/api/item?path=" + LEVEL, "/api/raw?path=" + self.BIG]:
                    sockets.append(left_after_sending(project, client, target))
                for sock in sockets:
                    sock.close()
                # Each connection is closed on the server's side: it saw its client go.
                self.assertTrue(wait_for(lambda: open_sockets(pid) == 1), open_sockets(pid))
            finally:
                os.close(writer)
            dropped = lambda: re.findall(r"dropped GET (\S+): its client has gone (before its work began|during its work)",
                                         project.log())
            self.assertTrue(wait_for(lambda: len(dropped()) == 3), project.log()[-3000:])
            self.assertEqual(sorted(dropped()), sorted([("/api/item?path=" + self.BIG, "during its work"),
                                                        ("/api/item?path=" + LEVEL, "before its work began"),
                                                        ("/api/raw?path=" + self.BIG, "before its work began")]))
            # The thread goes on with the next request.
            self.assertEqual(client.item(LEVEL)["file"]["path"], LEVEL)


def nonblocking_writer(fifo):
    """The FIFO opened for writing, or None while no one has it open for reading."""
    try:
        return os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
    except OSError:
        return None


class Live(unittest.TestCase):
    """A file made, changed or removed on disk reaches a waiting page within a second or so,
    with inotify and with the comparison of walks that stands in for it elsewhere."""

    def changes_after(self, client, seq, want):
        # Until the change wanted comes.
        wanted = lambda seen: any(c.get("path") == want[0] and c.get("what") in want[1] for c in seen)
        seq, seen = client.changes_until(seq, wanted)
        if not wanted(seen):
            self.fail("no %s among %s" % (want, seen))
        return seq

    def check_live(self, env):
        with ServedProject(QVX_ILK, EXAMPLE, extra_env=env) as project:
            client = Client(project)
            seq = json.loads(client.get("/api/project")[2])["seq"]
            path = "assets/scripts/live.lua"
            project.write(path, "print(1)\n")
            # "changed" too: the index scan may have met the new file before the watcher told.
            seq = self.changes_after(client, seq, (path, ("created", "changed")))
            self.assertEqual(json.loads(client.get("/api/item?path=" + path)[2])["file"]["kind"], 2)
            project.write(path, "print(22)\n")
            seq = self.changes_after(client, seq, (path, ("changed",)))
            os.remove(project.path(path))
            seq = self.changes_after(client, seq, (path, ("deleted",)))
            # Rules written while the page is open take their files out of the view.
            project.write("assets/scripts/.ignore", "door.lua\n")
            self.changes_after(client, seq, ("assets/scripts/.ignore", ("rules",)))
            self.assertEqual(wait_for(lambda: client.get("/api/item?path=assets/scripts/door.lua")[0] == 404), True)

    def test_with_inotify(self):
        self.check_live({})

    def test_with_the_comparison_of_walks(self):
        self.check_live({"QVX_ILK_SERVE_POLL": "1"})


class Tracked(unittest.TestCase):
    """A git work tree that ignores its build folder but tracks one file in it: the view lists
    that file alone there and counts it, and a file forced into the index while the page is open
    comes into the view, with inotify and with the comparison of walks."""

    def git(self, root, *args):
        subprocess.run(["git", "-C", root, "-c", "user.name=t", "-c", "user.email=t@t"] + list(args), check=True,
                       env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="qvx-home-")
        self.addCleanup(shutil.rmtree, self.home)
        self.env = dict(os.environ, HOME=self.home, GIT_CONFIG_NOSYSTEM="1")
        self.env.pop("XDG_CONFIG_HOME", None)

    def prepare(self, root):
        with open(os.path.join(root, ".gitignore"), "w") as f:
            f.write("build/\n")
        os.makedirs(os.path.join(root, "build/out"))
        for name in ["build/out/tracked.mesh", "build/out/other.mesh", "build/late.mesh"]:
            shutil.copy(os.path.join(root, "assets/meshes/barrel.mesh"), os.path.join(root, name))
        self.git(root, "init", "-q")
        self.git(root, "add", "-f", "build/out/tracked.mesh")

    def check(self, env):
        with ServedProject(QVX_ILK, EXAMPLE, prepare=self.prepare, extra_env=dict(env, HOME=self.home)) as project:
            client = Client(project)

            def listed(folder):
                status, _, text = client.get("/api/folder?path=" + folder)
                self.assertEqual(status, 200, text)
                answer = json.loads(text)
                return [f["name"] for f in answer["folders"]], [f["name"] for f in answer["files"]]

            def meshes():
                project_json = wait_for(lambda: (lambda p: p if p["scan"]["done"] else None)(
                    json.loads(client.get("/api/project")[2])))
                return [kind["count"] for kind in project_json["kinds"] if kind["name"] == "mesh"][0]

            self.assertIn("build", listed("")[0])
            self.assertEqual(listed("build"), (["out"], []))
            self.assertEqual(listed("build/out"), ([], ["tracked.mesh"]))
            self.assertEqual(meshes(), 4)
            self.assertEqual(client.get("/api/item?path=build/out/other.mesh")[0], 404)

            seq = json.loads(client.get("/api/project")[2])["seq"]
            self.git(project.root, "add", "-f", "build/late.mesh")
            seq, seen = client.changes_until(
                seq, lambda seen: any(c.get("path") == ".git/index" and c.get("what") == "rules" for c in seen))
            self.assertIn({"path": ".git/index", "what": "rules"}, seen)
            self.assertEqual(listed("build"), (["out"], ["late.mesh"]))
            self.assertEqual(meshes(), 5)

    def test_with_inotify(self):
        self.check({})

    def test_with_the_comparison_of_walks(self):
        self.check({"QVX_ILK_SERVE_POLL": "1"})


class Swapper(threading.Thread):
    """Swaps the entries at two paths in one step (renameat2 with RENAME_EXCHANGE), again and again
    until stopped, and leaves them as they were; a hostile program's loop beside the requests."""

    libc = ctypes.CDLL(None, use_errno=True)

    def __init__(self, path, other):
        super().__init__(daemon=True)
        self.paths = (os.fsencode(path), os.fsencode(other))
        self.stop = threading.Event()
        self.swaps = 0
        self.error = None

    def swap(self):
        if Swapper.libc.renameat2(-100, self.paths[0], -100, self.paths[1], 2) != 0:
            raise OSError(ctypes.get_errno(), "renameat2")

    def run(self):
        try:
            # Bounded even if nobody stops it.
            while not self.stop.is_set() and self.swaps < 10000000:
                self.swap()
                self.swaps += 1
            if self.swaps % 2:
                self.swap()
        except OSError as error:
            self.error = error



class SwapRace(unittest.TestCase):
    """A folder on the requested path, assets/x, swapped in one step for a link to a folder
    outside the project, again and again while requests run: no answer is the outside file, and
    no save, rename or new document leaves a file, or a temporary one, outside or behind. On both
    of Linux's ways of opening beneath the root: openat2, and the walk that stands in for it."""

    REQUESTS = 3000
    EDITS = 150

    def check(self, env):
        if not hasattr(Swapper.libc, "renameat2"):
            self.skipTest("the C library has no renameat2 to swap a folder and a link in one step")
        outside = tempfile.mkdtemp(prefix="qvx-outside-")
        self.addCleanup(shutil.rmtree, outside, ignore_errors=True)
        with open(os.path.join(outside, "s.txt"), "w") as f:
            f.write("outside\n")
        shutil.copy(os.path.join(EXAMPLE, "assets/meshes/crate.mesh"), os.path.join(outside, "doc.mesh"))
        with open(os.path.join(outside, "doc.mesh"), "rb") as f:
            outside_doc = f.read()
        parked = os.path.join(outside, "..", os.path.basename(outside) + "-link")
        os.symlink(outside, parked)
        self.addCleanup(os.remove, parked)

        def prepare(root):
            os.makedirs(os.path.join(root, "assets/x"))
            with open(os.path.join(root, "assets/x/s.txt"), "w") as f:
                f.write("inside\n")
            shutil.copy(os.path.join(root, "assets/meshes/crate.mesh"), os.path.join(root, "assets/x/doc.mesh"))

        with ServedProject(QVX_ILK, EXAMPLE, extra_env=env, prepare=prepare) as project:
            client = Client(project)
            swapper = Swapper(project.path("assets/x"), parked)

            def race(requests):
                swapper.start()
                try:
                    requests()
                finally:
                    swapper.stop.set()
                    swapper.join(timeout=60)
                self.assertIsNone(swapper.error)
                self.assertFalse(swapper.is_alive())
                self.assertGreater(swapper.swaps, 0)
                folder = project.path("assets/x")
                self.assertTrue(os.path.isdir(folder) and not os.path.islink(folder))

            answers = collections.Counter()

            def reads():
                for _ in range(self.REQUESTS):
                    status, _, body = client.get("/api/raw?path=assets/x/s.txt")
                    answers[(status, body if status == 200 else "")] += 1

            race(reads)
            self.assertNotIn((200, "outside\n"), answers, answers)
            self.assertEqual(client.get("/api/raw?path=assets/x/s.txt")[2], "inside\n")

            edited = collections.Counter()

            def edits():
                for i in range(self.EDITS):
                    status, _, text = client.get("/api/item?path=assets/x/doc.mesh")
                    if status == 200:
                        rename = {"path": "assets/x/doc.mesh", "version": json.loads(text)["version"], "name": "d%d" % i}
                        edited["rename", client.post("/api/rename", rename)[0]] += 1
                    new = {"kind": 2, "folder": "assets/x", "file": "n%d.lua" % i}
                    edited["new", client.post("/api/new", new)[0]] += 1

            swapper = Swapper(project.path("assets/x"), parked)
            race(edits)
            self.assertEqual(sorted(os.listdir(outside)), ["doc.mesh", "s.txt"])
            with open(os.path.join(outside, "doc.mesh"), "rb") as f:
                self.assertEqual(f.read(), outside_doc)
            with open(os.path.join(outside, "s.txt")) as f:
                self.assertEqual(f.read(), "outside\n")
            inside = os.listdir(project.path("assets/x"))
            self.assertEqual([name for name in inside if name.startswith(".")], [], (inside, edited))
            # With the folder left in place, and the index past the swaps, the same edits go through.
            item = wait_for(lambda: (lambda item: item if item["file"]["kind"] >= 0 else None)(
                client.item("assets/x/doc.mesh")))
            self.assertTrue(item)
            code, _, text = client.post("/api/rename", {"path": "assets/x/doc.mesh", "name": "after",
                                                        "version": item["version"]})
            self.assertEqual(code, 200, text)
            self.assertEqual(client.item("assets/x/doc.mesh")["doc"]["name"], "after")
            code, _, text = client.post("/api/new", {"kind": 2, "folder": "assets/x", "file": "after.lua"})
            self.assertEqual(code, 200, text)
            self.assertTrue(os.path.isfile(project.path("assets/x/after.lua")))

    def test_with_openat2(self):
        self.check({})

    def test_with_the_walk(self):
        self.check({"QVX_UTIL_FILE_BENEATH": "walk"})


class Bind(unittest.TestCase):
    def test_the_server_listens_on_the_loopback_address_only_unless_told(self):
        with ServedProject(QVX_ILK, EXAMPLE) as project:
            self.assertTrue(project.url.startswith("http://127.0.0.1:"))
            # Linux lists listening sockets with their local address: 0100007F is 127.0.0.1.
            with open("/proc/net/tcp") as f:
                listening = [line.split()[1] for line in f.readlines()[1:] if line.split()[3] == "0A"]
            self.assertIn("0100007F:%04X" % project.port, listening)
        result = subprocess.run([QVX_ILK, "--config", example_config(EXAMPLE), "serve", "--bind",
                                 "example.invalid", "--port", "0"], capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cli_serve.cannot_listen", result.stderr)

    def test_bound_to_every_address_the_host_must_still_be_an_address_of_this_server(self):
        # Requests go to 127.0.0.1 only; what is tried is the Host header they carry.
        with ServedProject(QVX_ILK, EXAMPLE, serve_args=["--bind", "0.0.0.0"]) as project:
            with open("/proc/net/tcp") as f:
                listening = [line.split()[1] for line in f.readlines()[1:] if line.split()[3] == "0A"]
            self.assertIn("00000000:%04X" % project.port, listening)
            client = Client(project)
            port = project.port
            for host in foreign_hosts(port):
                for target in ["/", "/api/project", "/api/raw?path=" + LEVEL]:
                    with self.subTest(host=host, target=target):
                        code, _, text = client.request("GET", target, headers={"Host": host})
                        self.assertEqual(code, 403, text)
                        self.assertIn("bad_host", project.log())
            code, _, text = client.post("/api/new", {"kind": 2, "folder": "assets", "file": "x.lua"},
                                        Host="evil.example:%d" % port)
            self.assertEqual(code, 403, text)
            self.assertFalse(os.path.exists(project.path("assets/x.lua")))
            # Any IP literal may be one of this machine's addresses (the one a colleague's browser
            # uses); no page can rebind a literal.
            for host in own_hosts(port) + ["192.0.2.7:%d" % port]:
                with self.subTest(host=host):
                    self.assertEqual(client.request("GET", "/api/project", headers={"Host": host})[0], 200, host)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
