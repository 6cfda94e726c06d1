"""The PNG written by `velmora export --format png` (Cairo): `file` reports a PNG of the
expected pixel size; a diagram too large for one image is refused with its message.

usage: check_png.py VELMORA_BINARY
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import openpyxl

VELMORA = sys.argv[1] if len(sys.argv) > 1 else "velmora"


def write_list(path, racks):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Device List"
    sheet.append(["Device Type", "Device Name", "Rack Name", "Start U", "End U"])
    for r in range(racks):
        sheet.append(["Server", f"host-{r}", f"R{r + 1}", 1, 2])
    book.save(path)


class CliPng(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="velmora-png-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_sizes(self):
        # Default settings: W = 1392; one legend row: R0 = 218; B = 56 + 32 × 42 = 1400.
        for racks, height in ((1, 218 + 1400 + 32), (6, 218 + 2 * 1400 + 34 + 32), (25, 7386)):
            with self.subTest(racks=racks):
                source = os.path.join(self.tmp, f"{racks}.xlsx")
                target = os.path.join(self.tmp, f"{racks}.png")
                write_list(source, racks)
                subprocess.run([VELMORA, "export", source, "--format", "png", "-o", target], check=True, timeout=120)
                described = subprocess.run(["file", "-b", target], check=True, capture_output=True, text=True).stdout
                self.assertTrue(described.startswith(f"PNG image data, 2784 x {2 * height},"), described)

    def test_line_breaks_draw_as_spaces_on_one_line(self):
        # The page's canvas draws a text on one line, a line break counting as a space:
        # the image of names with line breaks equals the image with spaces.
        images = []
        for name, rack in (("web\nfront 01", "Row A\r\nR1"), ("web front 01", "Row A  R1")):
            source = os.path.join(self.tmp, f"{len(images)}.xlsx")
            target = os.path.join(self.tmp, f"{len(images)}.png")
            book = openpyxl.Workbook()
            sheet = book.active
            sheet.title = "Device List"
            sheet.append(["Device Type", "Device Name", "Rack Name", "Start U", "End U", "Model"])
            sheet.append(["Server", name, rack, 1, 2, "M\t1"])
            sheet.append(["Server", "db", rack, 5, 5, "M 1"])
            book.save(source)
            subprocess.run([VELMORA, "export", source, "--format", "png", "-o", target], check=True, timeout=120)
            with open(target, "rb") as f:
                images.append(f.read())
        self.assertEqual(images[0], images[1])

    def test_too_large_is_refused(self):
        source = os.path.join(self.tmp, "26.xlsx")
        target = os.path.join(self.tmp, "26.png")
        write_list(source, 26)
        done = subprocess.run([VELMORA, "export", source, "--format", "png", "-o", target, "--lang", "en"],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.strip(),
                         "Diagram is too large for one PNG. Reduce the number of racks or rack capacity.")
        self.assertFalse(os.path.exists(target))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
