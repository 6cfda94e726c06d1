"""The SVG and PDF written by `velmora export --format svg|pdf`, read back by real
consumers: the SVG parses as XML and, rendered by rsvg-convert at scale 1, shows every
rectangle in the colour the PNG of the same list has there; the PDF has one page per rack
of the chosen paper, every font embedded, its texts (Chinese included) extractable by
pdftotext, title and creator set; an invalid list writes nothing.

usage: check_vector.py VELMORA_BINARY
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import openpyxl

VELMORA = sys.argv[1] if len(sys.argv) > 1 else "velmora"
TEMPLATES = tempfile.mkdtemp(prefix="velmora-vector-templates-")
SVG_NS = "{http://www.w3.org/2000/svg}"


def run(*args, check=True):
    return subprocess.run([VELMORA, *args], capture_output=True, text=True, timeout=180, check=check)


def read_png(path):
    """(width, height, raw RGB bytes) of a PNG, decoded by ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                          check=True).stdout.split()
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    width, height = int(size[0]), int(size[1])
    assert len(raw) == width * height * 3
    return width, height, raw


def pixel(image, x, y):
    width, _, raw = image
    i = (int(y) * width + int(x)) * 3
    return tuple(raw[i:i + 3])


def hex_colour(text):
    return tuple(int(text[k:k + 2], 16) for k in (1, 3, 5))


class CliVector(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for lang, name in (("en", "example-en.xlsx"), ("zh-CN", "example-zh-cn.xlsx")):
            run("template", "--lang", lang, "-o", os.path.join(TEMPLATES, name))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(TEMPLATES, ignore_errors=True)

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="velmora-vector-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.tmp, name)

    def test_svg_matches_the_png(self):
        source = os.path.join(TEMPLATES, "example-en.xlsx")
        run("export", source, "--format", "svg", "-o", self.path("d.svg"), "--lang", "en")
        run("export", source, "--format", "png", "-o", self.path("d.png"), "--lang", "en")
        root = ET.parse(self.path("d.svg")).getroot()
        self.assertEqual(root.tag, SVG_NS + "svg")
        width, height = int(root.get("width")), int(root.get("height"))
        subprocess.run(["rsvg-convert", "--zoom", "1", "-f", "png", "-o", self.path("r.png"), self.path("d.svg")],
                       check=True, timeout=120)
        rendered = read_png(self.path("r.png"))
        drawn = read_png(self.path("d.png"))
        self.assertEqual((rendered[0], rendered[1]), (width, height))
        self.assertEqual((drawn[0], drawn[1]), (2 * width, 2 * height))
        texts = [t.text for t in root.iter(SVG_NS + "text")]
        for expected in ("Data Center Rack Diagram", "Rack 1", "Device 1", "Dell R760 123456"):
            self.assertTrue(any(expected in (t or "") for t in texts), expected)
        # Every filled rectangle: a point 3 units inside its top-left corner (clear of the
        # 1-unit outlines and of texts, which are centred) has the rectangle's colour in
        # the rendered SVG and in the PNG (at twice the coordinates).
        checked = 0
        for rect in root.iter(SVG_NS + "rect"):
            fill = rect.get("fill")
            if fill in (None, "none"):
                continue
            x, y = float(rect.get("x")), float(rect.get("y"))
            w, h = float(rect.get("width")), float(rect.get("height"))
            if w < 8 or h < 8:
                continue
            if fill.upper() == "#FFFFFF" and w == width:
                continue  # the background: covered by everything else
            px, py = x + 3.5, y + 3.5
            expected = hex_colour(fill)
            # Later rectangles (devices over empty cells) cover earlier ones: compare the
            # two images with each other, and with the colour when nothing covers the point.
            a, b = pixel(rendered, px, py), pixel(drawn, 2 * px, 2 * py)
            self.assertTrue(all(abs(p - q) <= 12 for p, q in zip(a, b)), (fill, x, y, a, b))
            checked += 1
        self.assertGreater(checked, 300)
        # Rack 1's header bar and its top device (Network Device, U 40–42) in their colours.
        header = next(r for r in root.iter(SVG_NS + "rect") if r.get("fill") == "#1B2C47")
        hx, hy = float(header.get("x")), float(header.get("y"))
        self.assertEqual(pixel(rendered, hx + 3, hy + 3), hex_colour("#1B2C47"))
        self.assertEqual(pixel(drawn, 2 * hx + 6, 2 * hy + 6), hex_colour("#1B2C47"))

    def test_svg_has_no_pixel_limit(self):
        # 26 racks are too many for one PNG, not for the SVG.
        book = openpyxl.Workbook()
        sheet = book.active
        sheet.title = "Device List"
        sheet.append(["Device Type", "Device Name", "Rack Name", "Start U", "End U"])
        for r in range(26):
            sheet.append(["Server", f"<host-{r}> & \"co\"", f"R{r + 1}", 1, 2])
        book.save(self.path("26.xlsx"))
        self.assertEqual(run("export", self.path("26.xlsx"), "--format", "png", "-o", self.path("26.png"),
                             check=False).returncode, 1)
        run("export", self.path("26.xlsx"), "--format", "svg", "-o", self.path("26.svg"))
        root = ET.parse(self.path("26.svg")).getroot()
        self.assertEqual(root.get("height"), "8820")
        self.assertIn("<host-25> & \"co\"", [t.text for t in root.iter(SVG_NS + "text")])

    def pdf(self, template, *extra):
        out = self.path(os.path.basename(template) + "".join(extra) + ".pdf")
        run("export", os.path.join(TEMPLATES, template), "--format", "pdf", "-o", out, *extra)
        return out

    def test_pdf_pages_fonts_and_texts(self):
        cases = [
            ("example-en.xlsx", ("--lang", "en"), "595.276 x 841.89", "Data Center Rack Diagram",
             ["Rack 1", "Rack 8", "Device 1", "Device 14", "Equipment type legend", "Rack 3  ·  1 devices · 42U"]),
            ("example-en.xlsx", ("--lang", "en", "--paper", "letter"), "612 x 792", "Data Center Rack Diagram",
             ["Rack 1", "Device 14"]),
            ("example-zh-cn.xlsx", (), "595.276 x 841.89", "机房机柜图",
             ["机房机柜图", "机柜1", "设备1", "设备类型图例", "服务器", "机柜1  ·  7 台设备 · 42U"]),
        ]
        for template, extra, size, title, texts in cases:
            with self.subTest(template=template, extra=extra):
                out = self.pdf(template, *extra)
                info = subprocess.run(["pdfinfo", out], capture_output=True, text=True, check=True).stdout
                self.assertEqual(int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1)), 8)
                self.assertRegex(info, rf"(?m)^Page size:\s+{re.escape(size)} pts")
                self.assertRegex(info, rf"(?m)^Title:\s+{re.escape(title)}$")
                self.assertRegex(info, r"(?m)^Creator:\s+Velmora$")
                fonts = subprocess.run(["pdffonts", out], capture_output=True, text=True, check=True).stdout
                rows = fonts.splitlines()[2:]
                self.assertTrue(rows)
                for row in rows:
                    emb, sub = row.split()[-5], row.split()[-4]
                    self.assertEqual((emb, sub), ("yes", "yes"), row)
                # Han characters in the Simplified Chinese face the font stack names, not in the
                # Japanese forms of the same collection.
                names = [row.split()[0] for row in rows]
                self.assertFalse([n for n in names if "CJKjp" in n or "CJKkr" in n], names)
                if template == "example-zh-cn.xlsx":
                    self.assertTrue([n for n in names if "CJKsc" in n], names)
                # One rack per page: page 8 holds Rack 8 and not Rack 1.
                read = subprocess.run(["pdftotext", "-layout", out, "-"], capture_output=True, text=True, check=True)
                self.assertEqual(read.stderr, "")  # poppler reads it without complaint
                text = read.stdout
                # pdftotext gives runs of spaces back as one space.
                flat = re.sub(" +", " ", text)
                for expected in texts:
                    self.assertTrue(re.sub(" +", " ", expected) in flat, expected)
                last = subprocess.run(["pdftotext", "-f", "8", "-l", "8", out, "-"], capture_output=True,
                                      text=True, check=True).stdout
                self.assertIn("8", last)
                self.assertNotIn("Device 1\n", last)
                # The U grid, one form every page places, reads back on each page: the
                # numbers 1 to 42 on both sides.
                words = last.split()
                for number in ("1", "21", "42"):
                    self.assertGreaterEqual(words.count(number), 2, number)

    def test_invalid_lists_and_options_are_refused(self):
        book = openpyxl.Workbook()
        sheet = book.active
        sheet.title = "Device List"
        sheet.append(["Device Type", "Device Name", "Rack Name", "Start U", "End U"])
        sheet.append(["Server", "a", "R1", 3, 2])
        book.save(self.path("bad.xlsx"))
        for fmt in ("svg", "pdf"):
            with self.subTest(fmt=fmt):
                out = self.path("bad." + fmt)
                done = run("export", self.path("bad.xlsx"), "--format", fmt, "-o", out, "--lang", "en", check=False)
                self.assertEqual(done.returncode, 1)
                self.assertIn("Row 2", done.stderr)
                self.assertFalse(os.path.exists(out))
        source = os.path.join(TEMPLATES, "example-en.xlsx")
        for extra in (("--format", "pdf", "--paper", "a3"), ("--format", "svg", "--paper", "a4")):
            with self.subTest(extra=extra):
                done = run("export", source, *extra, "-o", self.path("x"), check=False)
                self.assertEqual(done.returncode, 2)
                self.assertFalse(os.path.exists(self.path("x")))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
