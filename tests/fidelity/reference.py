"""The reference side of the fidelity comparison: Debian's Chromium, headless, driven by its
ChromeDriver, shows a page at a given viewport size and reports every element's path and
border box in page coordinates (the same path rule as the runtime's box dump, inner frames of
the same origin under their frame element's path), with a picture of the viewport.

Nothing off the machine is reached: every host name but 127.0.0.1 fails to resolve, and the
browser's own background traffic is switched off.
"""
import os
import shutil
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

# Paths: each step the tag name and, but for html, head and body, its place among the
# same-named element siblings. Boxes: getBoundingClientRect moved by the page's scroll
# offsets; an inner document is moved by its frame's content origin.
DUMP_SCRIPT = r"""
const out = [];
function step(element) {
  const name = element.localName;
  if (name === 'html' || name === 'head' || name === 'body') return name;
  let index = 1;
  for (let s = element.previousElementSibling; s; s = s.previousElementSibling)
    if (s.localName === name) index++;
  return name + '[' + index + ']';
}
function walk(element, path, view, dx, dy) {
  const r = element.getBoundingClientRect();
  const style = view.getComputedStyle(element);
  const visible = r.width > 0 && r.height > 0 && style.visibility !== 'hidden';
  out.push([path, r.left + dx, r.top + dy, r.width, r.height, visible]);
  if (element.localName === 'iframe' || element.localName === 'frame') {
    let inner = null;
    try { inner = element.contentDocument; } catch (e) { inner = null; }
    if (inner && inner.documentElement) {
      const padLeft = parseFloat(style.paddingLeft) || 0, padTop = parseFloat(style.paddingTop) || 0;
      walk(inner.documentElement, path + '/html', inner.defaultView,
           r.left + dx + element.clientLeft + padLeft, r.top + dy + element.clientTop + padTop);
    }
  }
  for (let child = element.firstElementChild; child; child = child.nextElementSibling)
    walk(child, path + '/' + step(child), view, dx, dy);
}
walk(document.documentElement, 'html', window, window.scrollX, window.scrollY);
return out;
"""

# Every same-origin document, inner frames included, has finished loading.
READY_SCRIPT = r"""
function ready(doc) {
  if (doc.readyState !== 'complete') return false;
  for (const frame of doc.querySelectorAll('iframe, frame')) {
    let inner = null;
    try { inner = frame.contentDocument; } catch (e) { continue; }
    if (inner && !ready(inner)) return false;
  }
  return true;
}
return ready(document);
"""


class ReferenceBrowser:
    """One headless Chromium for a whole run; close() (or the with block) ends it."""

    def __init__(self, width, height):
        chromium = os.environ.get("CHROMIUM") or shutil.which("chromium")
        driver = os.environ.get("CHROMEDRIVER") or shutil.which("chromedriver")
        if not chromium or not driver:
            raise RuntimeError("chromium and chromedriver are needed (scripts/setup installs them)")
        self.profile = tempfile.mkdtemp(prefix="fidelity-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-extensions", "--force-device-scale-factor=1",
                     "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                     f"--user-data-dir={self.profile}", f"--window-size={width},{height}"):
            options.add_argument(flag)
        # The fixed-width face as on Windows (Courier New, whose metric twin here is Liberation
        # Mono, as in the viewer's Wine prefix), not the Linux build's own choice of face.
        options.add_experimental_option("prefs", {"webkit.webprefs.fonts.fixed.Zyyy": "Courier New"})
        # Chromium will not start as root with its sandbox; users are not root, and keep it.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        fonts = dict(os.environ, FONTCONFIG_FILE=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                "reference-fonts.conf"))
        self.driver = webdriver.Chrome(options=options, service=Service(driver, env=fonts))
        self.driver.set_page_load_timeout(30)
        # The viewport exactly, whatever the headless window adds or takes.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def dump(self, url, picture):
        """The page's elements as {path: (x, y, width, height, visible)}; the viewport to picture."""
        self.driver.get(url)
        end = time.monotonic() + 30
        while not self.driver.execute_script(READY_SCRIPT):
            if time.monotonic() > end:
                raise RuntimeError(f"{url} did not finish loading")
            time.sleep(0.05)
        # Scripts that run after the load settle in a frame or two; the same report twice
        # running marks the end of it.
        boxes = self.driver.execute_script(DUMP_SCRIPT)
        while True:
            time.sleep(0.1)
            again = self.driver.execute_script(DUMP_SCRIPT)
            if again == boxes or time.monotonic() > end:
                break
            boxes = again
        self.driver.save_screenshot(picture)
        return {path: (x, y, w, h, visible) for path, x, y, w, h, visible in boxes}

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
