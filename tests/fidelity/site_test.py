"""The sample help site's scripts, in the reference browser, against the site served by
samples/serve.py: the frame page opens the topic its query names (the welcome topic for none or
an unknown one), the contents pane marks the topic on show and opens its books, and the search
page lists the topics that hold every word typed."""
import os
import subprocess
import sys
import time
import unittest

import reference

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def wait_for(condition, what):
    end = time.monotonic() + 10
    while not condition():
        if time.monotonic() > end:
            raise AssertionError(f"not seen: {what}")
        time.sleep(0.05)


class SampleSiteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = subprocess.Popen([sys.executable, os.path.join(ROOT, "samples", "serve.py")],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        cls.base = cls.server.stdout.readline().strip()
        cls.browser = reference.ReferenceBrowser(1024, 700)
        cls.driver = cls.browser.driver

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.terminate()
        cls.server.wait()

    def frame_address(self, name):
        return self.driver.execute_script(f"return window.frames['{name}'].location.href")

    def test_the_frame_page_shows_the_topic_its_query_names(self):
        for query, topic in (("?invoices.htm", "invoices.htm"), ("?reports.htm", "reports.htm"),
                             ("", "welcome.htm"), ("?no-such-topic.htm", "welcome.htm"),
                             ("?../serve.py", "welcome.htm"), ("?http://www.example.org/", "welcome.htm")):
            with self.subTest(query=query):
                self.driver.get(self.base + "index.html" + query)
                wait_for(lambda: self.frame_address("content") == self.base + topic, f"{topic} for '{query}'")

    def test_the_contents_mark_the_topic_on_show_and_open_its_books(self):
        self.driver.get(self.base + "index.html?settings.htm")
        marked = ("return Array.from(window.frames['toc'].document.querySelectorAll('a.current'))"
                  ".map(function (a) { return a.getAttribute('href'); })")
        wait_for(lambda: self.driver.execute_script(marked) == ["settings.htm"], "settings.htm marked")
        open_books = ("return Array.from(window.frames['toc'].document.querySelectorAll('.book.open > span'))"
                      ".map(function (s) { return s.textContent; })")
        self.assertEqual(self.driver.execute_script(open_books), ["First steps", "Daily work", "Administration"])
        # A click on a book's title closes it, another opens it again.
        toggle = "var t = window.frames['toc'].document.querySelectorAll('.book > span')[1]; t.click(); " \
                 "return t.parentNode.classList.contains('open');"
        self.assertFalse(self.driver.execute_script(toggle))
        self.assertTrue(self.driver.execute_script(toggle))

    def test_the_search_page_lists_the_topics_that_hold_every_word(self):
        self.driver.get(self.base + "search.htm")
        listed = ("var field = document.getElementById('words'); field.value = arguments[0]; showMatches(); "
                  "return Array.from(document.querySelectorAll('#matches a')).map(function (a) { "
                  "return a.getAttribute('href'); })")
        self.assertEqual(len(self.driver.execute_script(listed, "")), 9)
        self.assertEqual(self.driver.execute_script(listed, "invoice"),
                         ["getting-started.htm", "invoices.htm"])
        self.assertEqual(self.driver.execute_script(listed, "INVOICE post"), ["invoices.htm"])
        self.assertEqual(self.driver.execute_script(listed, "nothing-like-this"), [])


if __name__ == "__main__":
    unittest.main()
