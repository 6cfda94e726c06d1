#!/usr/bin/python3
"""The workbooks the command-line tool writes, read back with openpyxl.

Usage: check_workbooks.py VELMORA_BINARY
Runs the tool on device lists made here with openpyxl and checks what a real consumer
sees: sheets, merges, fills, fonts, numbers, notes, print area, panes and filters.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile

import openpyxl

VELMORA = None
WORK = None


def run(*args, expect=0):
    p = subprocess.run([VELMORA, *args], capture_output=True, text=True, timeout=60)
    if p.returncode != expect:
        raise AssertionError(f"velmora {' '.join(args)}: exit {p.returncode}, expected {expect}\n{p.stderr}")
    return p


def path(name):
    return os.path.join(WORK, name)


def device_list(name, rows, headers=("设备类型", "设备名称", "机柜名称", "开始U位", "结束U位", "型号", "序列号", "设备说明")):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "设备列表"
    ws.append(list(headers))
    for r in rows:
        ws.append(list(r))
    wb.save(path(name))
    return path(name)


def settings_file(name, **fields):
    with open(path(name), "w", encoding="utf-8") as f:
        json.dump(fields, f, ensure_ascii=False)
    return path(name)


def export(source, out, *extra):
    run("export", source, "--format", "xlsx", "-o", path(out), *extra)
    return openpyxl.load_workbook(path(out))


def style_index(xlsx, sheet_number, ref):
    """The style index a cell carries in the file (openpyxl drops the styles of the
    cells that a merged range covers, so those are read from the sheet XML)."""
    with zipfile.ZipFile(xlsx) as z:
        xml = z.read(f"xl/worksheets/sheet{sheet_number}.xml").decode()
    m = re.search(r'<c r="%s"[^>]*?s="(\d+)"' % ref, xml)
    return int(m.group(1)) if m else 0


def merges(ws):
    return {str(r) for r in ws.merged_cells.ranges}


class Templates(unittest.TestCase):
    LANGS = {
        "zh-CN": ("设备列表", "模板说明", ["设备类型", "设备名称", "机柜名称", "开始U位", "结束U位", "型号", "序列号", "设备说明"], 10.875, 41.875),
        "zh-TW": ("設備清單", "範本說明", ["設備類型", "設備名稱", "機櫃名稱", "起始U位置", "結束U位置", "型號", "序號", "設備說明"], 10.83, 41.83),
        "en": ("Device List", "Template Notes", ["Device Type", "Device Name", "Rack Name", "Start U", "End U", "Model", "Serial No.", "Description"], 10.875, 41.875),
    }

    def test_templates(self):
        for lang, (sheet, notes, headings, g, h) in self.LANGS.items():
            with self.subTest(lang=lang):
                out = path(f"template-{lang}.xlsx")
                run("template", "--lang", lang, "-o", out)
                wb = openpyxl.load_workbook(out)
                self.assertEqual(wb.sheetnames, [sheet, notes])
                ws = wb[sheet]
                self.assertEqual([c.value for c in ws[1]], headings)
                for c in ws[1]:
                    self.assertTrue(c.font.b)
                    self.assertEqual(c.font.sz, 12)
                    self.assertEqual(c.fill.fill_type, "solid")
                    self.assertEqual(c.border.top.style, "thin")
                self.assertEqual(ws.max_row, 15)
                for row in ws.iter_rows(min_row=2, max_row=15):
                    self.assertEqual(row[0].font.color.rgb, "FFFF0000")
                    self.assertEqual(row[0].font.sz, 12)
                    self.assertIsInstance(row[3].value, int)
                    self.assertIsInstance(row[4].value, int)
                self.assertEqual(ws["G2"].value, 123456)
                self.assertEqual(ws["G3"].value, 765321)
                self.assertEqual(ws["G5"].value, "78H1234")
                self.assertIsNone(ws["G4"].value)
                self.assertEqual(ws["E2"].value, 2 if lang == "zh-TW" else 1)
                widths = {k: v.width for k, v in ws.column_dimensions.items() if v.width}
                for col, w in {"A": 14, "B": 20, "C": 16, "F": 16.5, "G": g, "H": h}.items():
                    self.assertAlmostEqual(widths[col], w, msg=col)
                for col in "FGH":
                    self.assertEqual(ws.column_dimensions[col].number_format, "@", col)
                n = wb[notes]
                self.assertEqual(merges(n), {"A1:F1", "A2:F2", "A3:F19"})
                self.assertEqual(n["A1"].value, "Velmora")
                self.assertTrue(n["A1"].font.b)
                self.assertEqual(n["A1"].font.sz, 20)
                self.assertEqual(n["A1"].alignment.horizontal, "center")
                self.assertEqual(n.row_dimensions[1].height, 40)
                self.assertEqual(n.row_dimensions[2].height, 36)
                self.assertTrue(n["A2"].value.startswith("https://"))
                self.assertEqual(n["A2"].hyperlink.target, n["A2"].value)
                self.assertEqual(n["A2"].font.u, "single")
                self.assertEqual(n["A3"].font.sz, 12)
                self.assertEqual(n["A3"].alignment.vertical, "top")
                self.assertEqual(n["A3"].alignment.horizontal, "left")
                self.assertTrue(n["A3"].alignment.wrap_text)
                self.assertEqual(n.column_dimensions["F"].width, 71.375)
                first = {"zh-CN": "模板使用说明：", "zh-TW": "範本使用說明：", "en": "Template Instructions:"}[lang]
                self.assertTrue(n["A3"].value.startswith(first + "\n1."))
                self.assertIn("7.", n["A3"].value)

                # Imported unchanged with the default settings: 14 devices in 8 racks.
                d = export(out, f"template-{lang}-diagram.xlsx")
                details = d.worksheets[1]
                self.assertEqual(details.max_row, 15)
                self.assertEqual(len({r[0] for r in details.iter_rows(min_row=2, values_only=True)}), 8)
                self.assertIn("$A$1:$S$100", str(d.worksheets[0].print_area))


class Diagram(unittest.TestCase):
    def test_worked_example(self):
        """The zh-CN template: 8 racks, 8 types, 42 U, 5 per row, statistics shown."""
        run("template", "--lang", "zh-CN", "-o", path("t.xlsx"))
        wb = export(path("t.xlsx"), "worked.xlsx")
        self.assertEqual(wb.sheetnames, ["机柜图", "设备明细"])
        self.assertEqual(wb.properties.creator, "Velmora")
        ws = wb.worksheets[0]
        self.assertIn("$A$1:$S$100", str(ws.print_area))
        self.assertFalse(ws.sheet_view.showGridLines)
        self.assertEqual(int(ws.page_setup.paperSize), 9)
        self.assertEqual(ws.page_setup.orientation, "landscape")
        self.assertTrue(ws.sheet_properties.pageSetUpPr.fitToPage)
        self.assertEqual(int(ws.page_setup.fitToWidth), 1)
        self.assertEqual(int(ws.page_setup.fitToHeight), 0)
        m = merges(ws)
        for r in ["A1:S1", "A2:S2", "A5:C5", "E5:G5", "A6:C6", "A8:C8", "E8:G8", "A55:C55"]:
            self.assertIn(r, m)
        self.assertEqual(ws["A1"].value, "机房机柜图")
        self.assertEqual((ws["A1"].font.b, ws["A1"].font.sz, ws["A1"].font.color.rgb), (True, 19, "FF14233C"))
        self.assertEqual(ws.row_dimensions[1].height, 36)
        self.assertEqual(ws["A2"].value, "8 个机柜  ·  14 台设备  ·  每柜 42U")
        self.assertEqual(ws["A5"].value, "服务器")
        self.assertEqual(ws["A5"].fill.fgColor.rgb, "FF4F75DB")
        # Covered cells carry the style of the range's top-left cell.
        for first, covered in [("A5", "C5"), ("A1", "S1"), ("A8", "C8"), ("B41", "B44")]:
            self.assertEqual(style_index(path("worked.xlsx"), 1, covered), style_index(path("worked.xlsx"), 1, first))
        self.assertEqual(ws["A8"].value, "机柜1")
        self.assertEqual(ws["A8"].fill.fgColor.rgb, "FF1B2C47")
        self.assertEqual(ws["B9"].value, "7 台设备 · 42U")
        # U numbers are numbers: U42 in row 10, U1 in row 51.
        self.assertEqual(ws["A10"].value, 42)
        self.assertEqual(ws["C51"].value, 1)
        self.assertEqual(ws["A51"].fill.fgColor.rgb, "FFF1F5F9")
        self.assertEqual(ws["A51"].font.color.rgb, "FF8190A5")
        self.assertEqual(ws["A51"].border.left.color.rgb, "FFE0E7EF")
        # Device 1 at U1: three label lines, unrounded font size 19 / 3.6.
        self.assertEqual(ws["B51"].value, "Dell R760 123456\n设备1\n说明文字")
        self.assertAlmostEqual(ws["B51"].font.sz, 19 / 3.6, places=12)
        self.assertTrue(ws["B51"].font.b)
        self.assertEqual(ws["B51"].font.color.rgb, "FFFFFFFF")
        self.assertTrue(ws["B51"].alignment.wrap_text)
        # Device 3 (U8–U11) merged over four rows.
        self.assertIn("B41:B44", m)
        self.assertEqual(ws["B41"].fill.fgColor.rgb, "FF8367D9")
        self.assertEqual(ws["B28"].fill.fgColor.rgb, "FFF8FAFC")  # U24 is empty
        self.assertEqual(ws.column_dimensions["B"].width, 29)
        self.assertEqual(ws.column_dimensions["A"].width, 3.5)
        self.assertEqual(ws.column_dimensions["D"].width, 4)

        d = wb.worksheets[1]
        self.assertEqual(d.freeze_panes, "A2")
        self.assertEqual(d.auto_filter.ref, "A1:I1")
        self.assertEqual([c.value for c in d[1]], ["机柜名称", "设备名称", "设备类型", "开始U位", "结束U位", "型号", "序列号", "设备说明", "原表行号"])
        self.assertEqual(d["A1"].fill.fgColor.rgb, "FF1B2C47")
        self.assertEqual([d["D2"].value, d["E2"].value, d["I2"].value], [1, 1, 2])
        self.assertEqual(d["C2"].fill.fgColor.rgb, "FF4F75DB")
        self.assertEqual(d["A2"].font.color.rgb, "FF1B2940")
        self.assertEqual(d.column_dimensions["H"].width, 42)
        self.assertEqual(d.row_dimensions[2].height, 24)

    def test_edge_layouts(self):
        rows12 = [(f"T{i}", f"d{i}", f"R{i}", 1, 1) for i in range(12)]
        cases = [
            # name, rows, settings, print area, checks
            ("per-row-1", [("服务器", "a", "R1", 1, 1), ("服务器", "b", "R2", 1, 1)], {"perRow": 1}, "$A$1:$C$99"),
            ("stats-off", [("服务器", "a", "R1", 1, 1)], {"showRackStats": False}, "$A$1:$S$51"),
            ("twelve-types", rows12, {}, "$A$1:$S$148"),
            ("full-rack", [("服务器", "big", "R1", 1, 42)], {}, "$A$1:$S$52"),
        ]
        for name, rows, settings, area in cases:
            with self.subTest(name):
                src = device_list(f"{name}.xlsx", rows)
                s = settings_file(f"{name}.json", **settings)
                ws = export(src, f"{name}-out.xlsx", "--settings", s).worksheets[0]
                self.assertIn(area, str(ws.print_area))
                m = merges(ws)
                if name == "per-row-1":
                    self.assertIn("A1:C1", m)
                    self.assertNotIn("D", ws.column_dimensions)
                    self.assertEqual(ws["A54"].value, "R2")
                elif name == "stats-off":
                    self.assertEqual(ws["A7"].value, "R1")
                    self.assertEqual(ws["A8"].value, 42)
                elif name == "twelve-types":
                    self.assertEqual([ws["A5"].value, ws["A6"].value, ws["E7"].value], ["T0", "T5", "T11"])
                    self.assertIsNone(ws["A8"].value)
                    self.assertEqual(ws["A9"].value, "R0")
                elif name == "full-rack":
                    self.assertIn("B9:B50", m)
                    self.assertEqual(ws["B9"].value, "big")
                    self.assertEqual(ws["B9"].fill.fgColor.rgb, "FF4F75DB")
                    self.assertEqual(style_index(path(f"{name}-out.xlsx"), 1, "B50"), style_index(path(f"{name}-out.xlsx"), 1, "B9"))

    def test_notes_in_comment_mode(self):
        src = device_list("notes.xlsx", [("服务器", "a", "R", 1, 1, "", "", "line one\nline two"),
                                         ("服务器", "b", "R", 2, 2, "", "", "")])
        s = settings_file("comment.json", descriptionMode="comment", colors={"服务器": "#abcdef"}, language="en")
        wb = export(src, "notes-out.xlsx", "--settings", s)
        ws = wb.worksheets[0]
        self.assertEqual(wb.sheetnames, ["Rack Diagram", "Equipment Details"])
        commented = [c for row in ws.iter_rows() for c in row if c.comment]
        self.assertEqual([c.coordinate for c in commented], ["B50"])
        self.assertEqual(commented[0].comment.text, "line one\nline two")
        self.assertEqual(ws["B50"].value, "a")
        self.assertEqual(ws["B50"].fill.fgColor.rgb, "FFABCDEF")
        self.assertEqual(ws["B49"].value, "b")


class CommandLine(unittest.TestCase):
    def test_invalid_list_writes_nothing(self):
        src = device_list("bad.xlsx", [("服务器", "a", "R", 5, 2)])
        out = path("never.xlsx")
        p = run("export", src, "--format", "xlsx", "-o", out, "--lang", "en", expect=1)
        self.assertIn("Row 2: invalid U range 5–2", p.stderr)
        self.assertFalse(os.path.exists(out))

    def test_exact_output_name(self):
        run("template", "--lang", "en", "-o", path("t-en.xlsx"))
        run("export", path("t-en.xlsx"), "--format", "xlsx", "-o", path("diagram.bin"))
        with open(path("diagram.bin"), "rb") as f:
            self.assertEqual(openpyxl.load_workbook(f).sheetnames, ["机柜图", "设备明细"])

    def test_table_and_build(self):
        run("template", "--lang", "zh-TW", "-o", path("tw.xlsx"))
        table = json.loads(run("table", path("tw.xlsx"), "--lang", "zh-TW").stdout)
        self.assertEqual(table["sourceSheetName"], "設備清單")
        self.assertEqual(len(table["rows"]), 14)
        self.assertEqual(table["rows"][0][6], "123456")
        table["rows"].insert(1, [""] * 8)
        # The third device (U8–U11) now starts at U1: in the written sheet it is row 4,
        # since the empty table row is not written.
        table["rows"][3][3] = "1"
        with open(path("table.json"), "w", encoding="utf-8") as f:
            json.dump(table, f, ensure_ascii=False)
        out = path("built.xlsx")
        p = run("build", path("table.json"), "-o", out, "--lang", "en", expect=1)
        self.assertIn("Row 4: 機櫃1 U1–U11 overlaps equipment in row(s) 2, 3.", p.stderr)
        self.assertFalse(os.path.exists(out))
        table["rows"][3][3] = "8"
        with open(path("table.json"), "w", encoding="utf-8") as f:
            json.dump(table, f, ensure_ascii=False)
        run("build", path("table.json"), "-o", out, "--lang", "en")
        wb = openpyxl.load_workbook(out)
        ws = wb.worksheets[0]
        self.assertEqual(wb.sheetnames, ["Device List"])
        self.assertEqual(ws.freeze_panes, "A2")
        self.assertEqual(ws.max_row, 15)  # the empty row is not written
        self.assertEqual([c.value for c in ws[1]][:3], ["Device Type", "Device Name", "Rack Name"])
        self.assertEqual(ws["A1"].fill.fgColor.rgb, "FF1B2C47")
        self.assertEqual(ws.row_dimensions[1].height, 28)
        self.assertEqual(ws.column_dimensions["A"].width, 28)
        self.assertEqual(ws["D3"].value, 3)
        self.assertEqual(ws["G2"].value, "123456")


if __name__ == "__main__":
    VELMORA = os.path.abspath(sys.argv.pop(1))
    with tempfile.TemporaryDirectory(prefix="velmora-xlsx-") as WORK:
        unittest.main(verbosity=1)
