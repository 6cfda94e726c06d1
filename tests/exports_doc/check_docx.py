"""The Word document as real consumers read it: python-docx reads the package written by
`velmora export --format docx`, and LibreOffice converts it to PDF with one page per rack.

usage: check_docx.py VELMORA_BINARY OUTPUT_DIR
Leaves OUTPUT_DIR/word-page-1.png (the first page rendered) for a look.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import docx
import openpyxl
from docx.oxml.ns import qn

VELMORA = sys.argv[1] if len(sys.argv) > 1 else "velmora"
OUT = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp()

HEADINGS = ["设备类型", "设备名称", "机柜名称", "开始U位", "结束U位", "型号", "序列号", "设备说明"]
ROWS = [
    ["服务器", "web-01", "R1", 10, 12, "Dell R760", "SN1", "front end"],
    ["网络设备", "sw-01", "R1", 1, 1, "Cisco", "SN2", "core switch"],   # 1 U, three lines
    ["存储设备", "nas-01", "R1", 3, 4, "Synology", "SN3", "backups"],  # 2 U, three lines
    ["服务器", "db-01", "R1", 6, 6, "HP", "", ""],                       # 1 U, two lines
    ["Voice Device", "W" * 100, "R2", 20, 23, "", "", ""],               # weight 60
    ["服务器", "机" * 80, "R3", 30, 33, "", "", ""],                      # weight 80
]


def write_list(path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "设备列表"
    sheet.append(HEADINGS)
    for row in ROWS:
        sheet.append(row)
    book.save(path)


def export(source, target, settings=None):
    args = [VELMORA, "export", source, "--format", "docx", "-o", target]
    if settings is not None:
        settings_path = target + ".json"
        with open(settings_path, "w", encoding="utf-8") as f:
            json.dump(settings, f)
        args += ["--settings", settings_path]
    subprocess.run(args, check=True, timeout=60)


def sect_type(section):
    node = section._sectPr.find(qn("w:type"))
    return None if node is None else node.get(qn("w:val"))


def row_height(row):
    tr_pr = row._tr.trPr
    node = tr_pr.find(qn("w:trHeight"))
    return int(node.get(qn("w:val"))), node.get(qn("w:hRule"))


def device_tc(row):
    # The raw cell: python-docx answers a merged cell's continuation with its first cell.
    return row._tr.findall(qn("w:tc"))[1]


def v_merge(tc):
    tc_pr = tc.tcPr
    node = None if tc_pr is None else tc_pr.find(qn("w:vMerge"))
    if node is None:
        return None
    return node.get(qn("w:val")) or "continue"


def sizes(cell):
    return [run.font.size.pt * 2 for p in cell.paragraphs for run in p.runs if run.text]


class WordDocument(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="velmora-docx-")
        cls.source = os.path.join(cls.tmp, "list.xlsx")
        write_list(cls.source)
        cls.path = os.path.join(cls.tmp, "racks.docx")
        export(cls.source, cls.path)
        cls.doc = docx.Document(cls.path)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_sections_one_per_rack(self):
        sections = self.doc.sections
        self.assertEqual(len(sections), 3)
        self.assertEqual([sect_type(s) for s in sections], [None, "nextPage", "nextPage"])
        for s in sections:
            self.assertEqual((s.page_width.twips, s.page_height.twips), (11906, 16838))
            self.assertEqual((s.top_margin.twips, s.bottom_margin.twips, s.left_margin.twips, s.right_margin.twips),
                             (500, 500, 900, 900))
        self.assertEqual(self.doc.core_properties.title, "机房机柜图")
        self.assertEqual(self.doc.core_properties.author, "Velmora")

    def test_rack_table(self):
        table = self.doc.tables[0]
        grid = [int(c.get(qn("w:w"))) for c in table._tbl.tblGrid.findall(qn("w:gridCol"))]
        self.assertEqual(grid, [500, 9000, 500])
        layout = table._tbl.tblPr.find(qn("w:tblLayout"))
        self.assertEqual(layout.get(qn("w:type")), "fixed")
        self.assertEqual(len(table.rows), 43)
        self.assertEqual(row_height(table.rows[0]), (280, "atLeast"))
        self.assertTrue(all(row_height(r) == (250, "atLeast") for r in table.rows[1:]))
        self.assertEqual(table.rows[0].cells[0].text, "R1")

        def row(u):
            return table.rows[1 + 42 - u]

        # The 3 U device from U10 to U12: label and "restart" on U12, "continue" below.
        self.assertEqual(v_merge(device_tc(row(12))), "restart")
        self.assertEqual([p.text for p in row(12).cells[1].paragraphs], ["Dell R760 SN1", "web-01", "front end"])
        self.assertEqual(v_merge(device_tc(row(11))), "continue")
        self.assertEqual(v_merge(device_tc(row(10))), "continue")
        self.assertIsNone(v_merge(device_tc(row(9))))
        for u in (12, 11, 10):
            cells = row(u)._tr.findall(qn("w:tc"))
            self.assertEqual(len(cells), 3)
            texts = ["".join(t.text or "" for t in tc.iter(qn("w:t"))) for tc in cells]
            self.assertEqual((texts[0], texts[2]), (str(u), str(u)))
        # Label sizes (half-points) of the worked examples at 42 U.
        self.assertEqual(set(sizes(row(1).cells[1])), {6})    # 1 U, three lines
        self.assertEqual(set(sizes(row(4).cells[1])), {13})   # 2 U, three lines
        self.assertEqual(set(sizes(row(6).cells[1])), {10})   # 1 U, two lines
        self.assertEqual(set(sizes(self.doc.tables[1].rows[1 + 42 - 23].cells[1])), {14})  # 100 Latin letters
        self.assertEqual(set(sizes(self.doc.tables[2].rows[1 + 42 - 33].cells[1])), {11})  # 80 CJK characters

    def test_summary_and_legend(self):
        texts = [p.text for p in self.doc.paragraphs]
        self.assertIn("R1  ·  4 台设备 · 42U", texts)
        # Types in the order met from the top of the rack down.
        self.assertIn("■ 服务器    ■ 存储设备    ■ 网络设备    ", texts)
        self.assertIn("■ Voice Device    ", texts)

    def test_statistics_off_and_english(self):
        path = os.path.join(self.tmp, "plain.docx")
        export(self.source, path, {"showRackStats": False, "language": "en", "descriptionMode": "hidden"})
        doc = docx.Document(path)
        texts = [p.text for p in doc.paragraphs]
        self.assertFalse(any("devices ·" in t for t in texts))
        self.assertEqual(texts[0], "Data Center Rack Diagram")
        self.assertIn("■ Server    ■ Storage    ■ Network Equipment    ", texts)
        self.assertNotIn("front end", [p.text for p in doc.tables[0].rows[1 + 42 - 12].cells[1].paragraphs])

    def test_libreoffice_one_page_per_rack(self):
        profile = tempfile.mkdtemp(prefix="velmora-lo-")
        try:
            subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--norestore",
                            "--convert-to", "pdf", "--outdir", self.tmp, self.path],
                           check=True, timeout=150, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        pdf = os.path.join(self.tmp, "racks.pdf")
        info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True, timeout=30).stdout
        pages = int(next(line.split()[-1] for line in info.splitlines() if line.startswith("Pages:")))
        self.assertEqual(pages, 3)
        os.makedirs(OUT, exist_ok=True)
        subprocess.run(["pdftoppm", "-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf,
                        os.path.join(OUT, "word-page-1")], check=True, timeout=60)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
