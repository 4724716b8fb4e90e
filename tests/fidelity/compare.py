"""The fidelity comparison: every corpus page shown by the runtime (the box dump under Wine)
and by the reference browser at the same viewport size, from the same address on 127.0.0.1;
elements matched by their path; per page the share of the reference's visible elements whose
border box the runtime got right, a side-by-side picture with the differences marked, and one
summary table. Run by scripts/fidelity, inside its Wine environment.

An element matches when x, y, width and height each agree within max(3 px, 3 % of the
reference box's size along that axis).
"""
import argparse
import json
import os
import signal
import subprocess
import sys

from PIL import Image, ImageDraw

import reference

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
WIDTH, HEIGHT = 1024, 700

# Where each part of the corpus is served from, and which pages of it are shown. The sample
# site's frame page is shown bare and with two topics opened by its query, as the viewer does.
SITE_TOPICS = ["getting-started.htm", "invoices.htm"]
MANUALS = {
    "valgrind": ("/usr/share/doc/valgrind/html", ["quick-start.html", "faq.html", "mc-manual.html"]),
    "python": ("/usr/share/doc/python3-doc/html",
               ["tutorial/introduction.html", "tutorial/controlflow.html", "library/os.path.html"]),
    "sqlite": ("/usr/share/doc/sqlite3", ["about.html", "datatype3.html", "c3ref/open.html"]),
}


def corpus():
    """(label, folder served, page address below it) for every page, in table order."""
    site = os.path.join(ROOT, "samples", "site")
    pages = [("site/index.html?" + topic, site, "index.html?" + topic) for topic in SITE_TOPICS]
    pages += [("site/" + name, site, name) for name in sorted(os.listdir(site)) if name.endswith((".htm", ".html"))]
    # Served from the top of the tree, so that the images page can show the site's pictures.
    areas = os.path.join(HERE, "pages")
    pages += [("css/" + name, ROOT, os.path.relpath(os.path.join(areas, name), ROOT))
              for name in sorted(os.listdir(areas)) if name.endswith(".html")]
    for manual, (folder, names) in MANUALS.items():
        if not os.path.isdir(folder):
            raise RuntimeError(f"{folder} is missing (scripts/setup installs the manuals)")
        pages += [(manual + "/" + name, folder, name) for name in names]
    return pages


class Servers:
    """One samples/serve.py per folder, on a free port; stop() ends them all."""

    def __init__(self):
        self.bases = {}
        self.processes = []

    def base(self, folder):
        if folder not in self.bases:
            process = subprocess.Popen([sys.executable, os.path.join(ROOT, "samples", "serve.py"), folder],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            self.processes.append(process)
            line = process.stdout.readline().strip()
            if not line.startswith("http://127.0.0.1:"):
                raise RuntimeError(f"the server for {folder} did not start")
            self.bases[folder] = line
        return self.bases[folder]

    def stop(self):
        for process in self.processes:
            process.terminate()
        for process in self.processes:
            process.wait()


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def runtime_dump(box_dump, url, base, json_file, bmp_file):
    """The runtime's elements as {path: (x, y, width, height)}; its picture to bmp_file. A page
    the runtime fails on is a finding, not the end of the run: it has no elements and a blank
    picture."""
    result = subprocess.run(["wine", box_dump, url, str(WIDTH), str(HEIGHT), base, windows_path(json_file),
                             windows_path(bmp_file)], stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=120)
    if result.returncode != 0:
        print(f"fidelity: the runtime failed on {url} (exit code {result.returncode}): {result.stderr.strip()}",
              flush=True)
        Image.new("RGB", (WIDTH, HEIGHT), "white").save(bmp_file)
        return {}
    with open(json_file, encoding="utf-8") as f:
        elements = json.load(f)["elements"]
    boxes = {}
    for element in elements:
        boxes.setdefault(element["path"], tuple(element["box"]))
    return boxes


def agrees(mine, theirs):
    x, y, w, h = theirs[:4]
    tolerance_x, tolerance_y = max(3, 0.03 * w), max(3, 0.03 * h)
    return (abs(mine[0] - x) <= tolerance_x and abs(mine[2] - w) <= tolerance_x and
            abs(mine[1] - y) <= tolerance_y and abs(mine[3] - h) <= tolerance_y)


def compare(runtime, ref):
    """Figures of one page, and the paths where a difference starts (its parent matched)."""
    visible = [path for path, box in ref.items() if box[4]]
    matched = {path for path in visible if path in runtime and agrees(runtime[path], ref[path])}
    absent = [path for path in visible if path not in runtime]
    starts = [path for path in visible if path not in matched and
              (path.rpartition("/")[0] in matched or path.rpartition("/")[0] not in visible)]
    return {"visible": len(visible), "matched": len(matched), "absent": len(absent),
            "fraction": len(matched) / len(visible) if visible else 1.0}, starts


def picture(runtime_bmp, reference_png, runtime, ref, starts, figures, out):
    """Runtime left, reference right; where a difference starts, its box in red on both sides
    (on the left only when the runtime has the element at all)."""
    left = Image.open(runtime_bmp).convert("RGB")
    right = Image.open(reference_png).convert("RGB")
    gap, header = 8, 22
    canvas = Image.new("RGB", (left.width + gap + right.width, header + max(left.height, right.height)), "white")
    canvas.paste(left, (0, header))
    canvas.paste(right, (left.width + gap, header))
    draw = ImageDraw.Draw(canvas)
    draw.rectangle([left.width, 0, left.width + gap - 1, canvas.height], fill=(160, 160, 160))
    draw.text((4, 4), "runtime", fill="black")
    draw.text((left.width + gap + 4, 4),
              f"reference: {figures['matched']} of {figures['visible']} visible elements match "
              f"({100 * figures['fraction']:.1f} %); red: where a difference starts", fill="black")
    for path in starts:
        x, y, w, h = ref[path][:4]
        draw.rectangle([left.width + gap + x, header + y, left.width + gap + x + w - 1, header + y + h - 1],
                       outline=(230, 0, 0))
        if path in runtime:
            x, y, w, h = runtime[path]
            draw.rectangle([x, header + y, x + w - 1, header + y + h - 1], outline=(230, 0, 0))
    canvas.save(out)


def table(rows):
    lines = [("page", "visible", "matched", "absent", "match")]
    lines += [(r["page"], str(r["visible"]), str(r["matched"]), str(r["absent"]), f"{100 * r['fraction']:.1f} %")
              for r in rows]
    widths = [max(len(line[i]) for line in lines) for i in range(len(lines[0]))]
    text = ["  ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in enumerate(zip(line, widths)))
            for line in lines]
    return "\n".join(text)


def main():
    parser = argparse.ArgumentParser(description="The runtime beside the reference browser on the corpus.")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the build folder")
    args = parser.parse_args()
    out = os.path.join(args.build, "fidelity")
    os.makedirs(out, exist_ok=True)
    box_dump = os.path.join(args.build, "bin", "box_dump.exe")
    # A plain end on SIGTERM too, so that every server and the browser are stopped.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    rows = []
    servers = Servers()
    try:
        with reference.ReferenceBrowser(WIDTH, HEIGHT) as browser:
            for label, folder, page in corpus():
                base = servers.base(folder)
                url = base + page
                stem = os.path.join(out, label.replace("/", "-").replace("?", "-"))
                runtime = runtime_dump(box_dump, url, base, stem + ".runtime.json", stem + ".runtime.bmp")
                ref = browser.dump(url, stem + ".reference.png")
                with open(stem + ".reference.json", "w", encoding="utf-8") as f:
                    json.dump({"url": url, "viewport": [WIDTH, HEIGHT],
                               "elements": [{"path": p, "box": list(b[:4]), "visible": b[4]} for p, b in ref.items()]},
                              f, indent=1)
                figures, starts = compare(runtime, ref)
                picture(stem + ".runtime.bmp", stem + ".reference.png", runtime, ref, starts, figures, stem + ".png")
                os.remove(stem + ".runtime.bmp")
                rows.append({"page": label, **figures})
                print(f"fidelity: {label}: {100 * figures['fraction']:.1f} %", flush=True)
    finally:
        servers.stop()

    fractions = [r["fraction"] for r in rows]
    mean, worst = sum(fractions) / len(fractions), min(fractions)
    summary = table(rows) + f"\n\nmean {100 * mean:.1f} %, worst {100 * worst:.1f} % over {len(rows)} pages\n"
    print()
    print(summary, end="")
    with open(os.path.join(out, "summary.txt"), "w", encoding="utf-8") as f:
        f.write(summary)
    with open(os.path.join(out, "results.json"), "w", encoding="utf-8") as f:
        json.dump({"pages": rows, "mean": mean, "min": worst}, f, indent=1)
    print(f"pictures and reports in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
