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


class Client:
    def __init__(self, project):
        self.project = project
        self.token = re.search(r'name="qvx-token" content="([0-9a-f]+)"', self.get("/")[2]).group(1)

    def request(self, method, target, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.project.port, timeout=30)
        connection.putrequest(method, target, skip_host=True, skip_accept_encoding=True)
        all_headers = {"Host": self.project.host}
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
        for host in ["evil.example:%d" % port, "evil.example", "localhost.evil.example:%d" % port,
                     "127.0.0.1:%d" % (port + 1), "10.1.2.3:%d" % port, ""]:
            for target in ["/", "/api/project", "/api/raw?path=" + LEVEL]:
                self.assertRefused(self.client.request("GET", target, headers={"Host": host}), 403,
                                   "serve_guard.bad_host")
        self.assertRefused(self.client.request("GET", "/api/project", headers={"Host": None}), 403,
                           "serve_guard.bad_host")
        for host in ["127.0.0.1:%d" % port, "localhost:%d" % port]:
            self.assertEqual(self.client.request("GET", "/api/project", headers={"Host": host})[0], 200, host)

    def test_state_changes_need_the_token_and_the_servers_own_origin(self):
        version = self.client.item(LEVEL)["version"]
        save = {"path": LEVEL, "version": version,
                "edits": [{"field": "sky", "strs": ["skies/pwned.sky"]}]}
        before = self.project.read(LEVEL)
        own = "http://" + self.project.host
        cases = [
            ({"X-Qvx-Token": None}, 403, "serve_guard.bad_token"),
            ({"X-Qvx-Token": "0" * 32}, 403, "serve_guard.bad_token"),
            ({"X-Qvx-Token": self.client.token[:-1]}, 403, "serve_guard.bad_token"),
            ({"Origin": "http://evil.example"}, 403, "serve_guard.foreign_origin"),
            ({"Origin": "null"}, 403, "serve_guard.foreign_origin"),
            ({"Origin": own, "Sec-Fetch-Site": "cross-site"}, 403, "serve_guard.cross_site"),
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
            (".git/config", 403), ("assets/nonesuch.level", 404),
        ]
        for path, status in cases:
            for route in ["item", "raw"]:
                with self.subTest(path=path, route=route):
                    code, _, text = self.client.get("/api/%s?path=%s" % (route, path))
                    self.assertEqual(code, status, text)
                    # The answer is the refusal, never the file.
                    self.assertTrue(json.loads(text)["error"], text)
        for path, status in [("..", 400), ("assets/outside", 403), ("/", 400), (".git", 403), ("assets/levels/lvl_castle.level", 404)]:
            with self.subTest(folder=path):
                self.assertEqual(self.client.get("/api/folder?path=" + path)[0], status)
        # A save or a new file through a link that leads out is refused, and nothing is written there.
        code, _, text = self.client.post("/api/new", {"kind": 2, "folder": "assets/outside", "file": "x.lua"})
        self.assertEqual(code, 403, text)
        code, _, text = self.client.post("/api/new", {"kind": 2, "folder": "assets", "file": "../x.lua"})
        self.assertEqual(code, 400, text)
        self.assertEqual(sorted(os.listdir(self.outside)), ["secret.txt"])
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
        self.assertNotIn("outside", [folder["name"] for folder in self.get_json("/api/folder?path=assets")["folders"]])
        self.assertNotIn("leak.txt", [file["name"] for file in self.get_json("/api/folder?path=assets/docs")["files"]])
        self.assertTrue(wait_for(lambda: self.get_json("/api/project")["scan"]["done"]))
        for name in ["passwd", "leak", "secret"]:
            self.assertEqual(self.get_json("/api/search?name=" + name)["total"], 0, name)
        self.assertEqual(self.get_json("/api/search?name=brick_link")["total"], 1)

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
        # A version the server never handed out is no version at all.
        code, _, text = self.client.post("/api/save", {
            "path": path, "version": item["version"] + "0", "edits": [{"field": "sky", "strs": ["skies/x.sky"]}]})
        self.assertEqual(code, 409, text)
        self.assertEqual(self.project.read(path), before)

    def test_a_new_document_never_replaces_a_file(self):
        before = self.project.read(LEVEL)
        code, _, text = self.client.post("/api/new", {"kind": 9, "folder": "assets/levels", "file": "lvl_castle.level"})
        self.assertEqual(code, 409, text)
        self.assertEqual(self.project.read(LEVEL), before)


def ignoring_build_and_a_texture(root):
    """A git work tree that ignores a folder of build output and one texture, each a file that a
    kind would claim."""
    os.makedirs(os.path.join(root, ".git"))
    with open(os.path.join(root, ".gitignore"), "w") as f:
        f.write("build/\n/assets/textures/secret.png\n")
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
        status, _, answer = wait_for(lambda: (lambda r: r if r[0] == 200 else None)(self.client.get("/api/item?path=" + path)))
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
        item = wait_for(lambda: self.client.get("/api/item?path=" + path)[0] == 200 and self.client.item(path))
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
                       "/api/item?path=assets/textures/secret.png"]:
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

        # A new document where the rules ignore it is made, and said to be out of the view.
        code, _, text = self.client.post("/api/new", {"kind": 2, "folder": "build", "file": "x.lua"})
        self.assertEqual(code, 200, text)
        self.assertIsNone(json.loads(text)["item"])
        self.assertIn("ignore rules", json.loads(text)["warning"])
        self.assertTrue(os.path.exists(self.project.path("build/x.lua")))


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


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
