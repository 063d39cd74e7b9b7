#!/usr/bin/python3
"""The dashboard in a real headless Chromium, used as a person would.

kr-dashboard-driver writes a line into a temporary SQLite store, phase by phase, as a
station would; `kr-upgrade dashboard` serves it on a free port of 127.0.0.1. The test
opens the page once and checks that the tiles follow a unit through its steps without a
reload, that a failing unit shows its reason, that a search finds a unit's history, and that
texts holding markup are shown as text.

    dashboard_browser_test.py DRIVER KR_UPGRADE

With KR_SCREENSHOT=path.png it also saves the page at 1366x768 to that file.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

DRIVER = None  # the kr-dashboard-driver program, from the command line
KR_UPGRADE = None  # kr-upgrade, which serves the dashboard, from the command line
HOSTILE = '<img src=x onerror=alert(1)>'
# How long a change in the store may take to reach the page: the server looks four times
# a second and pushes at once; the rest is slack for a loaded machine.
CHANGE_SECONDS = 3


class Line:
    """The driver playing the line into a store, advanced one phase at a time."""

    def __init__(self, store):
        self.process = subprocess.Popen([DRIVER, 'play', store], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.phase = -1
        self.wait_phase(0)

    def wait_phase(self, number):
        line = self.process.stdout.readline()
        if not line.startswith(f'phase {number}:'):
            raise AssertionError(f'the driver did not reach phase {number}: {line!r}')
        self.phase = number

    def next(self):
        self.process.stdin.write('\n')
        self.process.stdin.flush()
        self.wait_phase(self.phase + 1)

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(timeout=10)


class Dashboard:
    """The dashboard served over the store, on a free port of 127.0.0.1."""

    def __init__(self, store):
        self.process = subprocess.Popen([KR_UPGRADE, 'dashboard', '--db', store,
                                         '--listen', '127.0.0.1:0'],
                                        stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        self.url = line.split(' at ')[-1].strip()
        if not self.url.startswith('http://127.0.0.1:'):
            raise AssertionError(f'the dashboard did not start: {line!r}')

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
                     '--no-first-run', '--disable-background-networking',
                     '--disable-component-update', '--disable-sync',
                     '--window-size=1366,768', f'--user-data-dir={profile}']:
        options.add_argument(argument)
    browser = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    # Any alert the page raises is recorded instead of shown.
    browser.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {
        'source': 'window.krAlerts = []; window.alert = (m) => window.krAlerts.push(String(m));'})
    return browser


class DashboardInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix='kr-dashboard-')
        store = os.path.join(cls.folder, 'kr-station.db')
        cls.line = Line(store)
        cls.dashboard = Dashboard(store)
        cls.browser = start_browser(os.path.join(cls.folder, 'profile'))
        cls.browser.get(cls.dashboard.url)
        # Marks this page load: a reload would lose it.
        cls.browser.execute_script('window.krLoaded = true;')

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.dashboard.stop()
        cls.line.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def tile(self, station, port):
        return self.browser.find_element(
            By.CSS_SELECTOR, f'section[aria-label="Station {station}"] '
                             f'article[aria-label="Port {port}"]')

    def wait_for_tile(self, station, port, *texts):
        """Waits until the tile shows every one of `texts`; answers its text."""
        def shows(_):
            try:
                text = self.tile(station, port).text
            except Exception:
                return False
            return text if all(t in text for t in texts) else False
        try:
            return WebDriverWait(self.browser, CHANGE_SECONDS, poll_frequency=0.1).until(shows)
        except Exception:
            raise AssertionError(f'{station} {port} never showed {texts}; '
                                 f'the page shows: {self.page_text()!r}')

    def page_text(self):
        return self.browser.find_element(By.TAG_NAME, 'body').text

    def assert_not_reloaded(self):
        self.assertTrue(self.browser.execute_script('return window.krLoaded === true;'),
                        'the page was loaded again')

    def test_1_tiles_follow_a_unit_through_its_steps(self):
        self.wait_for_tile('line-1', 'COM3', 'Waiting for a unit')
        # A keyboard user on another tile keeps the focus while the tiles are redrawn.
        self.tile('line-1', 'COM6').find_element(By.LINK_TEXT, '150900').send_keys(Keys.NULL)
        for expected in [('Step 1 of 4: identity',),
                         ('Step 2 of 4: voice',),
                         ('Step 4 of 4: firmware',),
                         ('Done', '100002')]:
            self.line.next()
            started = time.monotonic()
            self.wait_for_tile('line-1', 'COM3', *expected)
            print(f'{expected[0]!r} shown {time.monotonic() - started:.2f} s after the store '
                  'changed')
            self.assert_not_reloaded()
            self.assertEqual(self.browser.execute_script(
                'return document.activeElement.textContent;'), '150900')
        progress = self.browser.find_elements(By.CSS_SELECTOR, 'article[aria-label="Port COM3"] '
                                                               'progress')
        self.assertEqual(progress, [], 'a finished unit shows no progress bar')

    def test_2_failing_unit_shows_its_reason(self):
        text = self.wait_for_tile('line-1', 'COM4', 'Failed')
        self.assertIn('gps: antenna open', text)
        reason = self.tile('line-1', 'COM4').find_element(By.CLASS_NAME, 'reason')
        self.assertEqual(reason.text, 'gps: antenna open')

    def test_3_station_without_heartbeat_shows_gone(self):
        station = self.browser.find_element(By.CSS_SELECTOR, 'section[aria-label="Station line-2"]')
        self.assertIn('gone', station.get_attribute('class'))
        self.assertIn('not responding', station.text)
        live = self.browser.find_element(By.CSS_SELECTOR, 'section[aria-label="Station line-1"]')
        self.assertNotIn('gone', live.get_attribute('class'))

    def test_4_search_finds_a_units_history(self):
        field = self.browser.find_element(By.ID, 'unit-serial')
        field.clear()
        field.send_keys('100000', Keys.ENTER)  # by keyboard: the form's own submit
        history = WebDriverWait(self.browser, CHANGE_SECONDS).until(
            lambda b: b.find_element(By.CSS_SELECTOR, '#unit-result .history'))
        text = history.text
        self.assertIn('Serial 100000', text)
        self.assertIn('verified', text)
        attempts = history.find_elements(By.CLASS_NAME, 'attempt')
        self.assertEqual(len(attempts), 2)
        self.assertIn('gps: no fix within 60 s', attempts[0].text)
        self.assertIn('(rework)', attempts[1].text)
        export = history.find_element(By.LINK_TEXT, 'Export CSV')
        self.assertTrue(export.get_attribute('href').endswith('/api/unit/100000.csv'))

        field.clear()
        field.send_keys('99999', Keys.ENTER)
        WebDriverWait(self.browser, CHANGE_SECONDS).until(
            lambda b: 'no unit with serial number 99999' in
            b.find_element(By.ID, 'unit-result').text)

    def test_5_markup_in_texts_is_shown_as_text(self):
        tile = self.wait_for_tile('line-1', 'COM5', 'Failed')
        self.assertIn(HOSTILE, tile)
        field = self.browser.find_element(By.ID, 'unit-serial')
        field.clear()
        field.send_keys('100001', Keys.ENTER)
        history = WebDriverWait(self.browser, CHANGE_SECONDS).until(
            lambda b: b.find_element(By.CSS_SELECTOR, '#unit-result .history'))
        WebDriverWait(self.browser, CHANGE_SECONDS).until(
            lambda b: HOSTILE in b.find_element(By.ID, 'last-units').text)
        self.assertIn(f'void: {HOSTILE}', history.text)
        self.assertIn(HOSTILE, history.find_element(By.CLASS_NAME, 'attempt').text)
        self.assertIn(HOSTILE, self.browser.find_element(By.ID, 'pareto').text)
        self.assertEqual(self.browser.find_elements(By.TAG_NAME, 'img'), [])
        self.assertEqual(self.browser.execute_script('return window.krAlerts;'), [])
        with self.assertRaises(NoAlertPresentException):
            self.browser.switch_to.alert.text

    def test_6_page_asks_only_its_own_server(self):
        origin = self.dashboard.url.rstrip('/')
        resources = self.browser.execute_script(
            'return performance.getEntriesByType("resource").map(e => e.name);')
        self.assertTrue(resources)
        for url in resources:
            self.assertTrue(url.startswith(origin + '/'), url)

    def test_7_controls_are_reached_by_keyboard(self):
        # From the first link of the tiles, Tab alone reaches every control of the page, and
        # the one it reaches shows that it has the focus.
        self.browser.execute_script('document.querySelector("#stations a").focus();')
        reached = []
        for _ in range(200):
            ActionChains(self.browser).send_keys(Keys.TAB).perform()
            name, outline = self.browser.execute_script(
                'const a = document.activeElement;'
                'return [a.id || a.textContent, getComputedStyle(a).outlineStyle];')
            reached.append(name)
            self.assertNotEqual(outline, 'none', f'{name!r} shows no focus')
            if reached[-1] == 'Export CSV':
                break
        for control in ['shift-hours', 'Refresh', 'unit-serial', 'Find', 'Export CSV']:
            self.assertIn(control, reached)

    def test_8_screenshot(self):
        path = os.environ.get('KR_SCREENSHOT')
        if not path:
            self.skipTest('KR_SCREENSHOT names no file')
        self.browser.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': 1366, 'height': 768, 'deviceScaleFactor': 1, 'mobile': False})
        self.browser.execute_script('document.activeElement.blur(); window.scrollTo(0, 0);')
        time.sleep(0.5)
        self.browser.save_screenshot(path)
        print(f'screenshot saved to {path}')


if __name__ == '__main__':
    DRIVER = sys.argv.pop(1)
    KR_UPGRADE = sys.argv.pop(1)
    unittest.main(verbosity=2)
