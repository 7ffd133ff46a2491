"""qvx-ilk serve in a real browser: headless Chromium driven by Selenium, on a copy of the example
project, doing what a user of the asset browser does. Each test saves a screenshot in OUT_DIR.

    python3 serve_browser_test.py QVX_ILK EXAMPLE_DIR OUT_DIR

Without Selenium or Chromium the suite is skipped (exit 77), unless QVX_REQUIRE_BROWSER is set,
as CI sets it: there a missing browser is a failure.
"""

import os
import shutil
import sys
import tempfile
import unittest

from serve_fixture import ServedProject, wait_for

QVX_ILK, EXAMPLE, OUT_DIR = sys.argv[1], sys.argv[2], sys.argv[3]
SKIP = 77
# What the page says once a restarted server with a new token refuses it.
RESTARTED = "The server restarted: open the address it printed."

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError:
    webdriver = None


def find_browser():
    for chromium in ["chromium", "chromium-browser", "google-chrome"]:
        path = shutil.which(chromium)
        if path:
            return path, shutil.which("chromedriver")
    return None, None


def start_browser(profile):
    chromium, driver = find_browser()
    options = Options()
    options.binary_location = chromium
    # WebGL in software, asked for by name: the automatic fallback to it is going away.
    for arg in ["--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-quic",
                "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--window-size=1400,900", "--user-data-dir=" + profile]:
        options.add_argument(arg)
    # Chromium's sandbox cannot start as root (CI runs as root); users' runs keep it.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(driver), options=options)


# The example with two kinds whose nodes are wrong, to see the errors in the panel, and a level
# that does not read.
def broken_nodes(config):
    config = config.replace('node_param = { view = "text" }\n    }\n} {\n    ident = "ilk_path"\n    param = {\n'
                            '        desc = "Shader"',
                            'node_param = { view = "spectrum" }\n    }\n} {\n    ident = "ilk_path"\n    param = {\n'
                            '        desc = "Shader"', 1)
    marker = 'new_file = "templates/shader.glsl"\n        node_ident = "node_generic"'
    assert marker in config and 'icon = "icon_script"' in config
    config = config.replace('icon = "icon_script"', 'icon = "icon_nonesuch"', 1)
    return config.replace(marker, 'new_file = "templates/shader.glsl"\n        node_ident = "node_nonesuch"', 1)


class Browser(unittest.TestCase):
    project = None
    edit_config = None
    extra_env = None

    # Each test gets a fresh copy of the project and its own server; the browser is shared.
    @classmethod
    def setUpClass(cls):
        # A profile of its own, removed after: a run leaves nothing behind.
        cls.profile = tempfile.mkdtemp(prefix="qvx-chromium-")
        cls.addClassCleanup(shutil.rmtree, cls.profile, ignore_errors=True)
        cls.driver = start_browser(cls.profile)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def setUp(self):
        # The test's own files are made before the server starts: news of them from the watcher
        # arriving after the page opened would redraw what the test reads.
        self.served = ServedProject(QVX_ILK, EXAMPLE, edit_config=self.edit_config, extra_env=self.extra_env,
                                    prepare=lambda root: self.prepare(self.served))
        self.project = self.served.__enter__()
        # Cleanups run even when the rest of setUp fails, so that no server outlives its test.
        self.addCleanup(self.served.__exit__, None, None, None)
        self.addCleanup(lambda: self.driver.save_screenshot(
            os.path.join(OUT_DIR, "serve_%s.png" % self._testMethodName[5:])))
        self.open_page()

    def prepare(self, project):
        pass

    # What a user does: opens the address the server printed, which signs the browser in and
    # leaves the address bar with the bare address.
    def open_page(self):
        self.driver.get(self.project.login_url)
        self.until(lambda: self.driver.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "true")

    # Generous: a loaded machine of two cores runs Chromium, the server and the other tests at once,
    # and only a failure waits the whole time.
    def until(self, predicate, seconds=30):
        def attempt():
            try:
                return predicate()
            except Exception:  # not there yet: the element, the text
                return None
        value = wait_for(attempt, seconds)
        self.assertTrue(value, "waited %s s in vain" % seconds)
        return value

    @staticmethod
    def row_css(path):
        # A backslash and a quote are escapes in a CSS string; a file's name may hold either.
        return '#tree .row[data-path="%s"]' % path.replace("\\", "\\\\").replace('"', '\\"')

    def row(self, path):
        return self.until(lambda: self.driver.find_element(By.CSS_SELECTOR, self.row_css(path)))

    def row_value(self, path, js):
        # One script reads the row: rows are drawn anew as the list changes, and a row found in
        # one call may be gone by the next.
        return self.driver.execute_script("const row = document.querySelector(arguments[0]); return row && (%s);" % js,
                                          self.row_css(path))

    def click(self, path):
        # Rows are drawn anew as the list changes: find the row again when it went meanwhile.
        self.until(lambda: self.row(path).click() or True)

    def press(self, css):
        # The menu of new documents is drawn anew each time the project is loaded: find the
        # button again when it went meanwhile.
        self.until(lambda: self.driver.find_element(By.CSS_SELECTOR, css).click() or True)

    def expanded(self, folder):
        # Read in one script, so that a row drawn anew meanwhile cannot go stale in between.
        return self.driver.execute_script(
            "const row = document.querySelector(arguments[0]); return row && row.getAttribute('aria-expanded');",
            self.row_css(folder))

    def open_folders(self, path):
        steps = path.split("/")
        for i in range(1, len(steps)):
            folder = "/".join(steps[:i])
            if self.until(lambda: self.expanded(folder)) != "true":
                self.click(folder)
                self.until(lambda: self.expanded(folder) == "true")

    def select(self, path):
        self.open_folders(path)
        self.click(path)
        return self.until(lambda: self.driver.find_element(By.CSS_SELECTOR, "#panel .path").text == path and
                          self.driver.find_element(By.ID, "panel"))

    def assert_text_becomes(self, css, check):
        # A panel's line may still hold the answer to the step before (a rename's notice when
        # Save is clicked): wait for this step's answer, and fail on the last text seen.
        seen = [None]

        def attempt():
            try:
                seen[0] = self.driver.find_element(By.CSS_SELECTOR, css).text
            except Exception:  # not there yet
                return False
            return check(seen[0])
        wait_for(attempt, 30)
        self.assertTrue(check(seen[0] or ""), "%s reads %r" % (css, seen[0]))

    def text(self, css):
        return self.until(lambda: self.driver.find_element(By.CSS_SELECTOR, css).text)

    def indexed(self):
        # The list of kinds and a search's answer are drawn anew until the index is made.
        self.until(lambda: "files indexed" in self.text("#scan"))

    def kinds_shown(self):
        # Read in one script: the list of kinds is drawn anew each time the project is loaded.
        return self.driver.execute_script("""
            return [...document.querySelectorAll('#kinds li')].map((li) => {
              const image = li.querySelector('img'), mark = li.querySelector('.warn-mark');
              return {kind: li.dataset.kind, src: image.src, loaded: image.naturalWidth > 0,
                      title: li.querySelector('button').title, count: li.querySelector('.count').textContent,
                      marked: !!mark && mark.checkVisibility()};
            });""")

    def file_rows(self):
        # Path and kind of every file row, in one script: the rows are drawn anew as answers come.
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#tree .row.file')].map((r) => [r.dataset.path, r.dataset.kind]);")

    def field(self, path, index=0):
        return self.driver.find_elements(By.CSS_SELECTOR, '#prop-form .prop[data-field="%s"] input' % path)[index]

    def in_panel_view(self, css):
        # Whether the element is within the part of the panel that shows.
        return self.driver.execute_script("""
            const node = document.querySelector(arguments[0]);
            if (!node) return false;
            const box = node.getBoundingClientRect(), panel = document.getElementById('panel').getBoundingClientRect();
            return box.height > 0 && box.top >= panel.top && box.bottom <= panel.bottom;""", css)

    def answer_dialog(self, accept):
        alert = self.until(lambda: self.driver.switch_to.alert)
        text = alert.text
        alert.accept() if accept else alert.dismiss()
        return text

    def set_input(self, element, value):
        element.click()
        element.send_keys(Keys.CONTROL, "a")
        element.send_keys(Keys.BACKSPACE)
        if value:
            element.send_keys(value)


class PlainExample(Browser):
    """The example as it ships: its screenshot is the README's and the asset browser's document's (docs/serve.png)."""

    def test_the_printed_address_signs_in_and_leaves_the_bare_address(self):
        # The token left the address bar, and the page's script cannot read the cookie that holds it.
        self.assertEqual(self.driver.current_url, self.project.url)
        self.assertNotIn(self.project.token, self.driver.execute_script("return document.cookie"))
        # Without the cookie, the bare address shows how to get in, and nothing of the project.
        self.driver.delete_all_cookies()
        self.driver.get(self.project.url)
        self.assertIn("Open the address qvx-ilk serve printed", self.text("#sign-in"))
        self.assertFalse(self.driver.find_elements(By.ID, "tree"))
        self.open_page()
        self.assertEqual(self.driver.current_url, self.project.url)

    def test_level_shows_its_tree_and_its_form(self):
        self.select("assets/levels/lvl_castle.level")
        self.assertIn("View: map", self.text("#engine-line"))
        tree = self.text("#snk-tree")
        self.assertIn("spawn float 12.0 0.0 -4.5", tree)
        self.assertIn("entities [1] { 3 fields }", tree)
        fields = [f.get_attribute("data-field") for f in self.driver.find_elements(By.CSS_SELECTOR, "#prop-form .prop")]
        self.assertIn("spawn", fields)
        self.assertIn("entities[1]/position", fields)


class ExampleProject(Browser):
    edit_config = staticmethod(broken_nodes)

    def test_tree_shows_the_kinds_with_their_icons_and_counts(self):
        self.indexed()
        # Every kind's icon is one of the example's own, and it loaded; the one that names no
        # icon among the resources has the generic one, and its located warning.
        kinds = self.until(lambda: (lambda shown: all(k["loaded"] for k in shown[:-1]) and shown)(self.kinds_shown()))
        names = [k["kind"] for k in kinds]
        self.assertEqual(names[:3], ["Texture", "Sound", "Script"])
        self.assertIn("Localisation table", names)
        for kind in kinds[:-1]:
            if kind["kind"] == "Script":
                self.assertTrue(kind["src"].endswith("/icons/generic.svg"))
                self.assertRegex(kind["title"],
                                 r'(qvx-ilk|editor)\.snk:\d+:\d+: warning: The kind\'s icon "icon_nonesuch" is not among')
                self.assertTrue(kind["marked"])
            else:
                self.assertIn("/api/icon?name=icon_", kind["src"])
        counts = {k["kind"]: k["count"] for k in kinds}
        self.assertEqual(counts["Level"], "3")
        self.assertEqual(counts["Material"], "4")
        self.open_folders("assets/levels/lvl_castle.level")
        self.until(lambda: self.row_value("assets/levels/lvl_castle.level", "row.dataset.kind") == "Level")
        self.until(lambda: self.row_value("assets/levels/test_map.level", "row.querySelector('.kind').textContent")
                   == "unclaimed")

    def test_filter_to_one_kind_with_part_of_its_name(self):
        self.indexed()
        self.set_input(self.driver.find_element(By.ID, "filter-kind"), "tex")
        self.until(lambda: "of kind *tex*" in self.text("#list-note"))
        rows = self.file_rows()
        self.assertEqual(sorted(path for path, _ in rows), ["assets/textures/brick.png", "assets/textures/grass.png"])
        self.assertTrue(all(kind == "Texture" for _, kind in rows))
        self.set_input(self.driver.find_element(By.ID, "filter-name"), "gra")
        self.until(lambda: len(self.file_rows()) == 1)
        # A kind's machine name finds it too.
        self.set_input(self.driver.find_element(By.ID, "filter-name"), "")
        self.set_input(self.driver.find_element(By.ID, "filter-kind"), "SOUND-B")
        self.until(lambda: sorted(path for path, _ in self.file_rows()) ==
                   ["assets/audio/ambient.bank", "assets/audio/weapons.bank"])

    def test_an_answer_to_a_filter_typed_over_meanwhile_is_not_shown(self):
        self.indexed()
        # The answer to "te" is held back until the answer to "tex" is shown.
        self.driver.execute_script("""
            const fetchNow = window.fetch;
            window.fetch = async (url, options) => {
              const response = await fetchNow(url, options);
              if (String(url).startsWith('/api/search') && String(url).endsWith('kind=te'))
                await new Promise((resolve) => { window.releaseHeld = resolve; });
              return response;
            };
            const filterNow = runFilter;
            window.filtering = [];
            window.runFilter = () => { const run = filterNow(); filtering.push(run); return run; };""")
        box = self.driver.find_element(By.ID, "filter-kind")
        self.set_input(box, "te")
        self.until(lambda: self.driver.execute_script("return !!window.releaseHeld"))
        box.send_keys("x")
        self.until(lambda: "of kind *tex*" in self.text("#list-note"))
        self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            window.releaseHeld();
            Promise.allSettled(filtering).then(() => done());""")
        self.assertIn("of kind *tex*", self.text("#list-note"))
        self.assertEqual(sorted(path for path, _ in self.file_rows()),
                         ["assets/textures/brick.png", "assets/textures/grass.png"])

    def test_texture_shows_its_thumbnail_and_size(self):
        self.select("assets/textures/brick.png")
        self.assertEqual(self.text("#image-size"), "PNG, 8 × 8 px")
        picture = self.driver.find_element(By.CSS_SELECTOR, "#node-view img.picture")
        self.until(lambda: self.driver.execute_script("return arguments[0].naturalWidth", picture) == 8)
        self.until(lambda: self.row_value("assets/textures/brick.png", "row.querySelector('img.thumb').naturalWidth") == 8)

    def test_sound_shows_its_waveform(self):
        self.select("assets/sounds/door.wav")
        self.assertIn("22050 Hz", self.text("#wave-info"))
        # The waveform is drawn: the canvas holds more than its background.
        lit = self.driver.execute_script("""
            const c = document.querySelector('#node-view canvas.wave');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let n = 0; for (let i = 0; i < d.length; i += 4) if (d[i + 2] > 200) n++;
            return n;""")
        self.assertGreater(lit, 100)
        self.assertTrue(self.driver.find_element(By.ID, "play").is_displayed())

    def test_change_a_field_of_a_level_and_save_keeps_its_comments(self):
        path = "assets/levels/lvl_castle.level"
        self.select(path)
        first = self.driver.find_elements(By.CSS_SELECTOR, '#prop-form .prop[data-field="spawn"] input')[0]
        self.set_input(first, "1.5")
        version = self.driver.find_element(By.CSS_SELECTOR, '#prop-form .prop[data-field="entities[0]/position"] input')
        self.set_input(version, "-7.25")
        self.driver.find_element(By.ID, "save-btn").click()
        self.assert_text_becomes("#notice", lambda t: t == "Saved.")
        # Where Save was clicked, not at the top of the panel out of sight.
        self.until(lambda: self.in_panel_view("#notice"))
        text = self.project.read(path)
        self.assertIn("spawn = 1.5 0.0 -4.5\n", text)
        self.assertIn("position = -7.25 0.0 -2.0\n", text)
        self.assertIn('name = "lvl_castle"             # must start with "lvl_"\n', text)
        self.assertTrue(text.startswith("# The castle, first level of the campaign.\n"))

    def test_a_wrong_value_is_shown_at_its_field(self):
        path = "assets/levels/lvl_castle.level"
        before = self.project.read(path)
        self.select(path)
        spawn = self.driver.find_elements(By.CSS_SELECTOR, '#prop-form .prop[data-field="spawn"] input')[1]
        self.set_input(spawn, "north")
        self.driver.find_element(By.ID, "save-btn").click()
        self.assertIn('"north"', self.text('#prop-form .prop[data-field="spawn"] .field-error'))
        self.assertEqual(self.project.read(path), before)

    def test_a_file_changed_on_disk_meanwhile_is_not_overwritten(self):
        path = "assets/levels/backup/lvl_castle_old.level"
        self.select(path)
        sky = self.driver.find_element(By.CSS_SELECTOR, '#prop-form .prop[data-field="sky"] input')
        self.set_input(sky, "skies/mine.sky")
        changed = self.project.read(path) + "# changed by another program\n"
        self.project.write(path, changed)
        self.until(lambda: self.driver.find_element(By.ID, "changed-banner"))
        self.driver.find_element(By.ID, "save-btn").click()
        self.assertIn("changed on disk", self.text("#save-error"))
        self.assertEqual(self.project.read(path), changed)
        self.driver.find_element(By.ID, "reload-changed").click()
        self.until(lambda: self.driver.find_element(By.CSS_SELECTOR, '#prop-form .prop[data-field="sky"] input')
                   .get_attribute("value") != "skies/mine.sky")

    def test_unsaved_edits_are_asked_for_before_another_file_replaces_them(self):
        path, other = "assets/levels/lvl_castle.level", "assets/levels/lvl_forest.level"
        self.select(path)
        self.set_input(self.field("sky"), "skies/mine.sky")
        self.click(other)
        self.assertIn("unsaved", self.answer_dialog(accept=False))
        # Cancelled: the same file, its edit in the form and still saved by Save.
        self.assertEqual(self.text("#panel .path"), path)
        self.assertEqual(self.field("sky").get_attribute("value"), "skies/mine.sky")
        self.driver.find_element(By.ID, "save-btn").click()
        self.assert_text_becomes("#notice", lambda t: t == "Saved.")
        self.assertIn('sky = "skies/mine.sky"\n', self.project.read(path))
        # With the user's word the other file opens and the edit goes.
        self.set_input(self.field("sky"), "skies/gone.sky")
        self.click(other)
        self.answer_dialog(accept=True)
        self.until(lambda: self.driver.find_element(By.CSS_SELECTOR, "#panel .path").text == other)
        self.assertIn('sky = "skies/mine.sky"\n', self.project.read(path))

    def test_rename_keeps_the_unsaved_edits_in_the_form(self):
        path = "assets/levels/lvl_castle.level"
        self.select(path)
        self.set_input(self.field("spawn"), "1.5")
        self.set_input(self.driver.find_element(By.ID, "rename-input"), "lvl_keep")
        self.driver.find_element(By.ID, "rename-btn").click()
        self.assert_text_becomes("#notice", lambda t: 'Renamed to "lvl_keep". Your unsaved edits are kept' in t)
        self.until(lambda: self.in_panel_view("#notice"))
        self.assertEqual(self.field("spawn").get_attribute("value"), "1.5")
        self.assertIn("spawn = 12.0 0.0 -4.5\n", self.project.read(path))
        self.driver.find_element(By.ID, "save-btn").click()
        self.assert_text_becomes("#notice", lambda t: t == "Saved.")
        text = self.project.read(path)
        self.assertIn("spawn = 1.5 0.0 -4.5\n", text)
        self.assertIn('name = "lvl_keep"', text)

    def test_save_after_the_server_restarted_on_the_same_port(self):
        path = "assets/levels/lvl_castle.level"
        before = self.project.read(path)
        self.select(path)
        self.set_input(self.field("sky"), "skies/after.sky")
        self.driver.execute_script("""
            const fetchNow = window.fetch;
            window.asked = [];
            window.fetch = (url, options) => { asked.push(String(url)); return fetchNow(url, options); };""")
        self.served.restart()  # a new run: a new token that the page has not seen
        self.driver.find_element(By.ID, "save-btn").click()
        self.assert_text_becomes("#save-error", lambda t: t == RESTARTED)
        self.until(lambda: self.text("#live") == RESTARTED)
        self.assertEqual(self.project.read(path), before)
        # The page learns the new token from nobody: it asks for no page, only the API.
        self.assertEqual([url for url in self.driver.execute_script("return asked") if not url.startswith("/api/")], [])
        # The address the new run printed signs the browser in again.
        self.open_page()
        self.select(path)
        self.set_input(self.field("sky"), "skies/after.sky")
        self.driver.find_element(By.ID, "save-btn").click()
        self.assert_text_becomes("#notice", lambda t: t == "Saved.")
        self.assertIn('sky = "skies/after.sky"\n', self.project.read(path))

    def test_a_picture_that_does_not_load_shows_its_kinds_icon_and_a_flag(self):
        path = "assets/textures/torn.png"
        self.project.write(path, "not a picture\n")  # claimed by its name; no browser can draw it
        self.open_folders(path)
        self.until(lambda: self.row_value(path, "row.classList.contains('thumb-failed') && !row.querySelector('img.thumb')"
                                                " && row.querySelector('img.icon').naturalWidth > 0"
                                                " && !!row.querySelector('img.flag')"))
        self.until(lambda: self.row_value("assets/textures/brick.png", "row.querySelector('img.thumb').naturalWidth") == 8)

    def test_names_stay_readable_in_a_narrow_window(self):
        self.addCleanup(self.driver.set_window_size, 1400, 900)
        path = "assets/levels/lvl_castle.level"
        for width, height in [(1100, 800), (800, 700)]:
            self.driver.set_window_size(width, height)
            self.open_folders(path)
            self.until(lambda: self.driver.execute_script("return innerWidth") == width)
            # The whole name shows, and nothing of the page is out of the window.
            self.until(lambda: self.row_value(path, "(s => s.textContent === 'lvl_castle.level' && s.clientWidth > 0 &&"
                                                    " s.scrollWidth <= s.clientWidth)(row.querySelector('.name > span:last-of-type'))"))
            self.until(lambda: self.row_value("assets/levels", "row.querySelector('.name > span:last-of-type').clientWidth > 30"))
            self.assertLessEqual(self.driver.execute_script("return document.documentElement.scrollWidth"), width)
            self.select(path)
            self.assertLessEqual(self.driver.execute_script("return document.getElementById('panel').scrollWidth - "
                                                            "document.getElementById('panel').clientWidth"), 0)

    def test_rename_a_document(self):
        path = "assets/loc/en.loc"
        self.select(path)
        self.set_input(self.driver.find_element(By.ID, "rename-input"), "en_GB")
        self.driver.find_element(By.ID, "rename-btn").click()
        self.assert_text_becomes("#notice", lambda t: t == 'Renamed to "en_GB".')
        text = self.project.read(path)
        self.assertIn('language = "en_GB"', text)
        self.assertIn("entries = {", text)
        self.assertEqual(self.driver.find_element(By.ID, "rename-input").get_attribute("value"), "en_GB")

    def test_new_document_from_the_new_menu_appears_selected(self):
        self.select("assets/levels/lvl_forest.level")
        self.driver.find_element(By.ID, "new-btn").click()
        self.press('#new-menu button[data-kind="Level"]')
        name = self.driver.find_element(By.ID, "dialog-input")
        self.assertEqual(name.get_attribute("value"), "lvl_new.level")
        self.set_input(name, "lvl_harbour.level")
        self.driver.find_element(By.ID, "dialog-ok").click()
        path = "assets/levels/lvl_harbour.level"
        self.until(lambda: "selected" in (self.row_value(path, "row.className") or ""))
        self.until(lambda: self.text("#panel .path") == path)
        self.assertEqual(self.driver.find_element(By.ID, "rename-input").get_attribute("value"), "lvl_harbour")
        self.assertIn('name = "lvl_harbour"', self.project.read(path))
        self.until(lambda: self.row_value(path, "row.dataset.kind") == "Level")

    def test_a_new_name_the_kind_would_not_recognise_is_refused_in_the_dialog(self):
        self.select("assets/levels/lvl_forest.level")
        self.driver.find_element(By.ID, "new-btn").click()
        self.press('#new-menu button[data-kind="Level"]')
        self.set_input(self.driver.find_element(By.ID, "dialog-input"), "harbour.level")
        self.driver.find_element(By.ID, "dialog-ok").click()
        self.assertIn('Named "harbour"', self.text("#dialog-error"))
        self.assertFalse(os.path.exists(self.project.path("assets/levels/harbour.level")))
        self.driver.find_element(By.ID, "dialog-cancel").click()

    def test_a_new_file_where_its_kind_would_not_know_it_is_refused_in_the_dialog(self):
        self.select("assets/levels/lvl_forest.level")
        self.driver.find_element(By.ID, "new-btn").click()
        self.press('#new-menu button[data-kind="Script"]')
        self.set_input(self.driver.find_element(By.ID, "dialog-input"), "notes.txt")
        self.driver.find_element(By.ID, "dialog-ok").click()
        self.until(lambda: 'would be recognised as no kind, not as "Script"' in self.text("#dialog-error"))
        self.assertFalse(os.path.exists(self.project.path("assets/levels/notes.txt")))
        self.driver.find_element(By.ID, "dialog-cancel").click()

    def test_a_file_made_on_disk_appears(self):
        self.open_folders("assets/scripts/door.lua")
        self.project.write("assets/scripts/made_outside.lua", "print('hi')\n")
        self.until(lambda: self.row_value("assets/scripts/made_outside.lua", "row.dataset.kind") == "Script")
        os.remove(self.project.path("assets/scripts/made_outside.lua"))
        self.until(lambda: not self.driver.find_elements(By.CSS_SELECTOR,
                                                         '#tree .row[data-path="assets/scripts/made_outside.lua"]'))

    def test_conflicts_show_every_kind_that_claims_a_file_winner_first(self):
        self.indexed()
        self.driver.find_element(By.ID, "view-conflicts").click()
        self.until(lambda: self.row_value("assets/materials/blood.mat", "row.querySelector('.kind').textContent")
                   == "*Decal material, Material")
        self.click("assets/materials/blood.mat")
        # The panel is drawn once the document's answer arrives: wait for it, not for the click.
        self.until(lambda: self.driver.find_element(By.CSS_SELECTOR, "#panel .path").text == "assets/materials/blood.mat")
        claims = self.until(lambda: [li.text for li in self.driver.find_elements(By.CSS_SELECTOR, "#claims li")])
        self.assertEqual(claims, ["Decal material (wins)", "Material"])

    def test_a_wrong_node_is_a_located_error_in_the_panel(self):
        self.select("assets/scripts/door.lua")
        error = self.text("#node-error")
        self.assertRegex(error, r"(qvx-ilk|editor)\.snk:\d+:\d+: error: The node's view \"spectrum\" is not one")
        self.select("assets/shaders/water.glsl")
        error = self.text("#node-error")
        self.assertRegex(error, r"(qvx-ilk|editor)\.snk:\d+:\d+: error: .*node_nonesuch")

    def test_a_document_that_does_not_read_is_flagged_with_the_reason(self):
        self.project.write("assets/levels/lvl_broken.level", 'header = { kind = "level" version = 7\nname = "lvl_b"\n')
        self.open_folders("assets/levels/lvl_broken.level")
        self.until(lambda: self.row_value("assets/levels/lvl_broken.level", "!!row.querySelector('img.flag')"))
        self.click("assets/levels/lvl_broken.level")
        self.assertRegex(self.text("#problem"), r"lvl_broken\.level:\d+:\d+: error: ")

    def test_the_live_poll_pauses_after_an_error_and_keeps_its_sequence_number(self):
        self.open_folders("assets/scripts/door.lua")
        # The next two polls are refused; the ones after reach the server.
        self.driver.execute_script("""
            const fetchNow = window.fetch;
            window.polls = [];
            window.fetch = (url, options) => {
              if (!String(url).startsWith('/api/changes')) return fetchNow(url, options);
              polls.push({url: String(url), at: performance.now(), live: document.getElementById('live').textContent});
              if (polls.length > 2) return fetchNow(url, options);
              return Promise.resolve(new Response(JSON.stringify({error: 'refused'}),
                                                  {status: 400, headers: {'Content-Type': 'application/json'}}));
            };""")
        # Ends the poll under way, which was asked before the refusals.
        self.project.write("assets/scripts/first.lua", "print(1)\n")
        polls = self.until(lambda: self.driver.execute_script("return polls.length >= 3 && polls"))
        # Each refusal is shown, and the next poll waits.
        self.assertEqual([poll["live"] for poll in polls[1:3]], ["offline", "offline"])
        self.assertGreaterEqual(polls[1]["at"] - polls[0]["at"], 1900)
        self.assertGreaterEqual(polls[2]["at"] - polls[1]["at"], 1900)
        for poll in polls:
            self.assertRegex(poll["url"], r"^/api/changes\?since=\d+$")
        # Back with the server, the page shows what changes on disk again.
        self.project.write("assets/scripts/second.lua", "print(2)\n")
        self.until(lambda: self.row_value("assets/scripts/second.lua", "row.dataset.kind") == "Script")
        self.until(lambda: self.text("#live") == "live")


class ChosenToken(Browser):
    """A run given its token: a restart keeps it, and the open page goes on."""
    extra_env = {"QVX_ILK_SERVE_TOKEN": "chosen-by-the-browser-test"}

    def test_save_after_the_server_restarted_with_the_same_token(self):
        path = "assets/levels/lvl_castle.level"
        self.select(path)
        self.set_input(self.field("sky"), "skies/after.sky")
        self.served.restart()
        self.assertEqual(self.project.token, self.extra_env["QVX_ILK_SERVE_TOKEN"])
        self.driver.find_element(By.ID, "save-btn").click()
        self.assert_text_becomes("#notice", lambda t: t == "Saved.")
        self.assertIn('sky = "skies/after.sky"\n', self.project.read(path))
        # The changes of the new run reach the page.
        self.project.write("assets/levels/lvl_after.level", self.project.read(path).replace("lvl_castle", "lvl_after"))
        self.open_folders("assets/levels/lvl_after.level")
        self.until(lambda: self.row_value("assets/levels/lvl_after.level", "row.dataset.kind") == "Level")
        self.until(lambda: self.text("#live") == "live")


@unittest.skipUnless(sys.platform.startswith("linux"), "other systems refuse or re-encode a name that is not UTF-8")
class UnopenableNames(Browser):
    def prepare(self, project):
        folder = project.path("assets/textures").encode()
        shutil.copy(os.path.join(folder, b"brick.png"), os.path.join(folder, b"bad\xffname.png"))
        shutil.copy(os.path.join(folder, b"brick.png"), os.path.join(folder, b"back\\slash.png"))
        os.makedirs(os.path.join(folder, b"bad\xfefolder"))
        shutil.copy(os.path.join(folder, b"brick.png"), os.path.join(folder, b"bad\xfefolder", b"in.png"))

    def test_a_name_that_is_not_utf8_is_flagged_and_explained_without_asking_the_server(self):
        self.open_folders("assets/textures/brick.png")
        # Every request of the page from here on, but the poll of changes.
        self.driver.execute_script("""
            const fetchNow = window.fetch;
            window.asked = [];
            window.fetch = (url, options) => {
              if (!String(url).startsWith('/api/changes')) asked.push(String(url));
              return fetchNow(url, options);
            };""")
        for path, reason in [("assets/textures/bad\ufffdname.png", "not UTF-8"),
                             ("assets/textures/back\\slash.png", "backslash"),
                             ("assets/textures/bad\ufffdfolder", "not UTF-8")]:
            with self.subTest(path=path):
                self.until(lambda: self.row_value(path, "!!row.querySelector('img.flag') && !row.querySelector('img.thumb')"))
                self.assertIn(reason, self.row_value(path, "row.title"))
                self.click(path)
                self.until(lambda: self.text("#panel .path") == path)
                self.assertIn(reason, self.text("#unopenable"))
                self.assertIn("selected", self.row_value(path, "row.className"))
                self.assertEqual(self.driver.execute_script("return asked"), [])
        # The folder was not opened: nothing under it is listed.
        self.assertFalse(self.driver.find_elements(By.CSS_SELECTOR, '#tree .row[data-path^="assets/textures/bad\ufffdfolder/"]'))
        # Found by a search, a file under it says why it cannot be opened either.
        self.set_input(self.driver.find_element(By.ID, "filter-name"), "in.png")
        path = "assets/textures/bad\ufffdfolder/in.png"
        self.until(lambda: "folder above it" in self.row_value(path, "row.title"))
        self.driver.execute_script("asked.length = 0")
        self.click(path)
        self.until(lambda: "folder above it" in self.text("#unopenable"))
        self.assertEqual(self.driver.execute_script("return asked"), [])


class LargeFolder(Browser):
    COUNT = 10000
    bulk = "assets/bulk/textures"

    def prepare(self, project):
        folder = project.path(self.bulk)
        os.makedirs(folder)
        with open(project.path("assets/textures/brick.png"), "rb") as f:
            png = f.read()
        for i in range(self.COUNT):
            with open(os.path.join(folder, "tex_%05d.png" % i), "wb") as f:
                f.write(png)

    def test_a_folder_of_ten_thousand_files_keeps_a_few_hundred_rows_in_the_page(self):
        self.open_folders(self.bulk + "/x")
        self.until(lambda: int(self.text("#list-note").split()[0]) > self.COUNT, 30)
        rows = self.driver.execute_script("return document.querySelectorAll('#tree .row').length")
        self.assertLessEqual(rows, 300)
        self.assertGreater(rows, 10)
        self.driver.execute_script("const t = document.getElementById('tree'); t.scrollTop = t.scrollHeight;")
        last = self.bulk + "/tex_%05d.png" % (self.COUNT - 1)
        self.until(lambda: self.row_value(last, "row.dataset.kind") == "Texture")
        # The headers stay over their columns beside the list's scroll bar.
        head, cell = self.driver.execute_script("""
            const right = (n) => n.getBoundingClientRect().right;
            return [right(document.querySelector('#list-head .size')), right(document.querySelector(arguments[0]))];""",
            '#tree .row[data-path="%s"] .size' % last)
        self.assertAlmostEqual(head, cell, delta=1)
        self.assertLessEqual(self.driver.execute_script("return document.querySelectorAll('#tree .row').length"), 300)


class LargeLevel(Browser):
    COUNT = 20000
    path = "assets/levels/lvl_big.level"

    def prepare(self, project):
        project.write(self.path, project.read("assets/levels/lvl_castle.level") +
                      "".join("pad%d = %d\n" % (i, i) for i in range(self.COUNT)))

    def open_form(self):
        self.open_folders(self.path)
        self.click(self.path)
        # Generous: only a failure waits that long. The server may cut a document this large short,
        # and says so; either way the form shows and its first fields save.
        self.until(lambda: self.driver.execute_script("""
            const form = document.getElementById('prop-form');
            return form && !!form.querySelector('.prop[data-field="pad0"]') &&
                   (!!form.querySelector('.prop[data-field="pad%d"]') || !!document.getElementById('prop-truncated'));"""
                                                      % (self.COUNT - 1)), 120)

    def test_a_level_of_twenty_thousand_fields_opens_with_its_form_and_saves(self):
        self.open_form()
        self.set_input(self.field("pad0"), "77")
        self.driver.find_element(By.ID, "save-btn").click()
        self.until(lambda: self.driver.find_element(By.ID, "notice").text.startswith("Saved."), 120)
        text = self.project.read(self.path)
        self.assertIn("\npad0 = 77\n", text)
        self.assertIn("\npad%d = %d\n" % (self.COUNT - 1, self.COUNT - 1), text)

    def test_a_field_scrolled_into_view_stays_where_it_was_put(self):
        self.open_form()
        # As a click puts its target at the panel's bottom edge: where the field is over the frames
        # that follow, while the rows that came into view with it are laid out. A field that moves
        # slides away from the pointer aimed at it.
        for name in ["pad0", "pad1000"]:
            with self.subTest(field=name):
                tops = self.driver.execute_async_script("""
                    const done = arguments[arguments.length - 1];
                    const row = document.querySelector(arguments[0]);
                    row.scrollIntoView({block: 'end'});
                    const tops = [row.getBoundingClientRect().top];
                    const frame = () => {
                      tops.push(row.getBoundingClientRect().top);
                      if (tops.length < 10) requestAnimationFrame(frame); else done(tops);
                    };
                    requestAnimationFrame(frame);""", '#prop-form .prop[data-field="%s"]' % name)
                self.assertEqual(max(tops) - min(tops), 0, tops)


class CutDocuments(Browser):
    """Documents larger than the server shows whole: each view and the form say what they leave out."""
    level = "assets/levels/lvl_huge.level"
    table = "assets/loc/xx.loc"
    bank = "assets/audio/big.bank"
    ENTITIES, ENTRIES, SOUNDS = 4000, 3000, 6000

    def prepare(self, project):
        castle = project.read("assets/levels/lvl_castle.level")
        entities = castle[castle.index("entities = ") + len("entities = "):].strip()
        project.write(self.level, castle[:castle.index("entities = ")].replace("lvl_castle", "lvl_huge") +
                      "entities = " + " ".join([entities] * (self.ENTITIES // 2)) + "\ntail = 1 2 3\n")
        project.write(self.table, 'language = "xx"\nentries = ' +
                      " ".join('{ key = "k%d" text = "t%d" }' % (i, i) for i in range(self.ENTRIES)) +
                      '\nafter = "a"\nlast = "b"\n')
        project.write(self.bank, 'header = { kind = "sound_bank" version = 1 }\nname = "big"\nstreaming = 1\nsounds = ' +
                      " ".join('"sounds/s%d.wav"' % i for i in range(self.SOUNDS)) + "\ntail = 1\n")

    def left_out(self, css):
        return self.driver.execute_script(
            "return [...document.querySelectorAll(arguments[0])].map((n) => n.textContent);", css)

    def test_a_level_cut_short_shows_its_cut_field_read_only_and_saves_a_field_shown_whole(self):
        before = self.project.read(self.level)
        self.open_folders(self.level)
        self.click(self.level)
        form = '#prop-form .prop[data-field="%s"]'
        self.until(lambda: self.driver.find_element(By.CSS_SELECTOR, form % "entities[0]/position"), 60)
        self.assertTrue(self.driver.find_element(By.ID, "tree-truncated").is_displayed())
        self.assertTrue(self.driver.find_element(By.ID, "prop-truncated").is_displayed())
        # The entities are cut: after the last one shown their field says what it lacks, and
        # cannot be edited.
        cut = self.driver.execute_script("""
            const row = document.querySelector(arguments[0]);
            const sets = [...document.querySelectorAll('#prop-form fieldset')]
              .filter((set) => set.querySelector('legend').textContent.startsWith('entities ['));
            return {readOnly: row.classList.contains('read-only'), note: row.querySelector('.left-out').textContent,
                    editable: row.querySelectorAll('input:not([readonly]), button').length, shown: sets.length,
                    afterLast: row.previousElementSibling === sets[sets.length - 1]};""",
            form % "entities")
        self.assertTrue(cut["readOnly"])
        self.assertEqual(cut["editable"], 0)
        self.assertTrue(cut["afterLast"])
        left = self.ENTITIES - cut["shown"]
        self.assertEqual(cut["note"], "%d more values not shown" % left)
        # The field after them is left out of the form and of the tree, and said to be.
        self.assertFalse(self.driver.find_elements(By.CSS_SELECTOR, form % "tail"))
        self.assertEqual(self.left_out("#prop-form .prop-fields > p .left-out"), ["1 more field not shown"])
        self.assertEqual(self.left_out("#snk-tree > .field > .left-out"),
                         ["%d more values not shown" % left, "1 more field not shown"])
        self.set_input(self.field("sky"), "skies/night.sky")
        self.driver.find_element(By.ID, "save-btn").click()
        self.until(lambda: self.driver.find_element(By.ID, "notice").text == "Saved.", 60)
        self.assertEqual(self.project.read(self.level), before.replace("skies/dusk.sky", "skies/night.sky"))

    def test_a_table_and_a_list_cut_short_say_what_they_leave_out(self):
        self.select(self.table)
        self.until(lambda: self.driver.find_element(By.ID, "view-truncated"))
        shown = self.driver.execute_script(
            "return document.querySelectorAll('#node-view table[data-field=\"entries\"] tr').length - 1")
        self.assertGreater(shown, 0)
        self.assertEqual(self.left_out('#node-view [data-rows-left-out="entries"] .left-out'),
                         ["%d more rows not shown" % (self.ENTRIES - shown)])
        self.assertRegex(self.text("#view-fields-left-out"), r"^[12] more fields? not shown$")
        self.select(self.bank)
        self.until(lambda: self.driver.find_element(By.ID, "view-truncated"))
        sounds = self.driver.execute_script("""
            const item = [...document.querySelectorAll('#node-view .list-view > li')]
              .find((li) => li.querySelector('strong').textContent === 'sounds');
            return {shown: item.querySelectorAll('ul.vals > li').length, note: item.querySelector('.left-out').textContent};""")
        self.assertGreater(sounds["shown"], 0)
        self.assertEqual(sounds["note"], "%d more values not shown" % (self.SOUNDS - sounds["shown"]))
        self.assertEqual(self.text("#view-fields-left-out"), "1 more field not shown")


if __name__ == "__main__":
    chromium, driver = find_browser()
    if webdriver is None or not chromium or not driver:
        missing = "python3-selenium" if webdriver is None else "chromium and chromium-driver"
        print("browser tests need %s (bash scripts/ensure-deps.sh --browser)" % missing)
        sys.exit(1 if os.environ.get("QVX_REQUIRE_BROWSER") else SKIP)
    os.makedirs(OUT_DIR, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=2)
