#!/usr/bin/python3
"""Checks the workbook and document our writers produce with real consumers:
LibreOffice headless converts both to PDF without complaint, openpyxl reads back the
workbook's merges, styles, notes, print area, frozen pane and filter, and python-docx
reads back the document's sections and tables.

Usage: ooxml_consumers.py <ooxml_samples executable>"""
import os
import subprocess
import sys
import tempfile
import unittest

SAMPLES = None
WORK = None


def setUpModule():
    global WORK
    WORK = tempfile.TemporaryDirectory(prefix="velmora-ooxml-")
    subprocess.run([SAMPLES, WORK.name], check=True)


def tearDownModule():
    WORK.cleanup()


def path(name):
    return os.path.join(WORK.name, name)


class LibreOffice(unittest.TestCase):
    def convert(self, name):
        profile = os.path.join(WORK.name, "lo-profile")
        out = os.path.join(WORK.name, "pdf")
        result = subprocess.run(
            ["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--norestore",
             "--convert-to", "pdf", "--outdir", out, path(name)],
            capture_output=True, text=True, timeout=180)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("Error", result.stderr)
        pdf = os.path.join(out, os.path.splitext(name)[0] + ".pdf")
        self.assertTrue(os.path.exists(pdf), result.stdout + result.stderr)
        with open(pdf, "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(b"%PDF"))
        return pdf, data

    def test_workbook_converts(self):
        self.convert("sample.xlsx")

    def test_document_converts_one_page_per_section(self):
        pdf, _ = self.convert("sample.docx")
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
        self.assertIn("Pages:           3", info)


class Openpyxl(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import openpyxl
        cls.wb = openpyxl.load_workbook(path("sample.xlsx"))

    def test_sheets_and_properties(self):
        self.assertEqual(self.wb.sheetnames, ["机柜图", "设备明细"])
        self.assertEqual(self.wb.properties.creator, "Velmora")

    def test_drawing_sheet(self):
        ws = self.wb["机柜图"]
        self.assertEqual(sorted(str(r) for r in ws.merged_cells.ranges), ["A1:S1", "B5:B7"])
        self.assertFalse(ws.sheet_view.showGridLines)
        self.assertEqual(ws.page_setup.paperSize, 9)
        self.assertEqual(ws.page_setup.orientation, "landscape")
        self.assertEqual((ws.page_setup.fitToWidth, ws.page_setup.fitToHeight), (1, 0))
        self.assertTrue(ws.sheet_properties.pageSetUpPr.fitToPage)
        area = ws.print_area
        self.assertEqual(area if isinstance(area, str) else ",".join(area), "'机柜图'!$A$1:$S$60"
                         if isinstance(area, str) else "$A$1:$S$60")
        self.assertEqual(ws.row_dimensions[1].height, 36)
        self.assertEqual(ws.column_dimensions["B"].width, 29)
        cell = ws["B5"]
        self.assertEqual(cell.value, "Dell R760\nweb-01")
        self.assertEqual(cell.font.name, "Microsoft YaHei")
        self.assertTrue(cell.font.b)
        self.assertAlmostEqual(cell.font.sz, 7.916666666666667)
        self.assertEqual(cell.fill.fgColor.rgb, "FF4F75DB")
        self.assertEqual(cell.border.left.style, "thin")
        self.assertEqual(cell.border.left.color.rgb, "FFE0E7EF")
        self.assertEqual((cell.alignment.horizontal, cell.alignment.vertical, cell.alignment.wrap_text),
                         ("center", "center", True))
        # openpyxl's normal mode replaces covered cells by empty placeholders; the
        # read-only mode shows what the file holds for them.
        import openpyxl
        raw = openpyxl.load_workbook(path("sample.xlsx"), read_only=True)["机柜图"]
        for ref in ("B6", "B7"):
            covered = raw[ref]
            self.assertEqual(covered.fill.fgColor.rgb, "FF4F75DB")
            self.assertEqual(covered.border.bottom.style, "thin")
            self.assertEqual(covered.font.sz, cell.font.sz)
        self.assertEqual(raw["S1"].font.sz, 19)
        self.assertEqual(cell.comment.text, "line one\nline two")
        self.assertEqual(ws["A9"].hyperlink.target, "https://example.com/")
        self.assertEqual(ws["A10"].value, 42)
        self.assertEqual(ws["F10"].value, "  _x0041_ & <tag> \t")

    def test_table_sheet(self):
        ws = self.wb["设备明细"]
        self.assertEqual(ws.freeze_panes, "A2")
        self.assertEqual(ws.auto_filter.ref, "A1:I1")
        self.assertEqual(ws["A1"].fill.fgColor.rgb, "FF1B2C47")
        self.assertEqual(ws["A1"].font.color.rgb, "FFFFFFFF")
        self.assertEqual(ws.column_dimensions["G"].number_format if hasattr(ws.column_dimensions["G"], "number_format") else "@", "@")
        self.assertEqual(ws["D2"].value, 2)


class PythonDocx(unittest.TestCase):
    def test_sections_and_tables(self):
        import docx
        from docx.enum.section import WD_SECTION
        d = docx.Document(path("sample.docx"))
        self.assertEqual(d.core_properties.author, "Velmora")
        self.assertEqual(d.core_properties.title, "机房机柜图")
        self.assertEqual(len(d.sections), 3)
        self.assertEqual(d.sections[1].start_type, WD_SECTION.NEW_PAGE)
        self.assertEqual(d.sections[0].page_width.twips if hasattr(d.sections[0].page_width, "twips") else round(d.sections[0].page_width / 635), 11906)
        self.assertEqual(len(d.tables), 3)
        t = d.tables[0]
        self.assertEqual(len(t.rows), 6)
        self.assertEqual(t.cell(0, 0).text, "Rack 1")
        self.assertEqual(t.cell(2, 1).text, "Dell R760\nweb-01")
        # The vertical merge: rows 2 to 4 of the device column are one cell.
        self.assertIs(t.cell(2, 1)._tc, t.cell(4, 1)._tc)
        self.assertEqual(t.cell(5, 0).text, "1")


if __name__ == "__main__":
    SAMPLES = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
