#!/usr/bin/python3
"""Writes the reader's fixtures made by other producers (openpyxl, xlsxwriter) and the
hand-made packages that exercise corners of the format. Run through generate.sh."""
import datetime
import io
import os
import re
import sys
import zipfile

import openpyxl
import xlsxwriter
from openpyxl.comments import Comment

out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))


def openpyxl_fixture():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "设备列表"
    ws.append(["设备类型", "设备名称", "机柜名称", "开始U位", "结束U位", "型号", "序列号", "设备说明"])
    ws.append(["服务器", "web-01", "R1", 1, 2, "Dell R760", 123456, "line one\nline two"])
    ws.append(["存储设备", "san-01", "R1", 5, 8, None, "SN1", None])
    ws["A4"] = True
    ws["B4"] = datetime.datetime(2024, 1, 15, 10, 30)
    ws["C4"] = "#N/A"
    ws["C4"].data_type = "e"
    ws["D4"] = 1.5
    ws["E4"] = datetime.date(2023, 12, 31)
    ws["E4"].number_format = "yyyy/mm/dd"
    ws["A6"] = "merged rack"
    ws.merge_cells("A6:B8")
    ws["F2"].hyperlink = "https://example.com/a?b=1&c=2"
    ws["F2"].value = "Dell R760"
    ws["H3"].comment = Comment("a note", "tester")
    ws.row_dimensions[12].height = 30  # formatted empty row
    hidden = wb.create_sheet("Hidden")
    hidden["A1"] = "h"
    hidden.sheet_state = "hidden"
    very = wb.create_sheet("VeryHidden")
    very["A1"] = "v"
    very.sheet_state = "veryHidden"
    wb.save(os.path.join(out, "openpyxl.xlsx"))


def xlsxwriter_fixture():
    wb = xlsxwriter.Workbook(os.path.join(out, "xlsxwriter.xlsx"))
    ws = wb.add_worksheet("Device List")
    bold = wb.add_format({"bold": True})
    red = wb.add_format({"color": "red"})
    date = wb.add_format({"num_format": "dd/mm/yyyy hh:mm"})
    ws.write_row(0, 0, ["Device Type", "Device Name", "Rack Name", "Start U", "End U"])
    ws.write_rich_string(1, 0, bold, "Ser", red, "ver", " 1")
    ws.write_formula(1, 1, '="web-"&"01"', None, "web-01")
    ws.write_formula(1, 2, "=1+1", None, 2)
    ws.write_formula(1, 3, "=1/0", None, "#DIV/0!")
    ws.write_formula(1, 4, "=TRUE()", None, True)
    ws.write_formula(2, 0, "=A1", None, "")  # cached empty text
    ws.write_datetime(2, 1, datetime.datetime(2024, 2, 29, 12, 0), date)
    ws.write_url(2, 2, "https://example.com/rack", string="Rack link")
    ws.write_url(2, 3, "internal:'Device List'!A1", string="Top")
    ws.write_boolean(2, 4, False)
    ws.merge_range("A5:C6", "merged", bold)
    ws.write_blank(7, 9, None, bold)  # style-only cell
    ws.write_comment("B2", "note text")
    hidden = wb.add_worksheet("Secret")
    hidden.write("A1", 1)
    hidden.hide()
    wb.close()
    # Inline strings: xlsxwriter's constant-memory mode writes them.
    wb = xlsxwriter.Workbook(os.path.join(out, "xlsxwriter-inline.xlsx"), {"constant_memory": True})
    ws = wb.add_worksheet("Sheet1")
    ws.write_row(0, 0, ["inline one", "inline two", 3])
    ws.write_row(1, 0, ["_x0041_ stays literal", "tab\there"])
    wb.close()


WORKBOOK_RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/xl/sharedStrings.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>"""

ROOT_RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>
<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>
</Types>"""

# Prefixed SpreadsheetML elements, a 1904 workbook, custom and built-in date formats.
HANDMADE_WORKBOOK = """<?xml version="1.0" encoding="UTF-8"?>
<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<x:workbookPr date1904="1"/>
<x:sheets><x:sheet name="Hand" sheetId="7" r:id="rId1"/></x:sheets>
</x:workbook>"""

HANDMADE_STYLES = """<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="3"><numFmt numFmtId="164" formatCode="[Red]0.00;&quot;day&quot;"/><numFmt numFmtId="165" formatCode="yyyy&quot;年&quot;m&quot;月&quot;"/><numFmt numFmtId="166" formatCode="[h]:mm"/></numFmts>
<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>
<fills count="1"><fill><patternFill patternType="none"/></fill></fills>
<borders count="1"><border/></borders>
<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/></cellXfs>
</styleSheet>"""

HANDMADE_STRINGS = """<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" uniqueCount="4">
<si><t>plain</t></si>
<si><r><rPr><b/></rPr><t>東京</t></r><r><t xml:space="preserve"> tower</t></r><rPh sb="0" eb="2"><t>トウキョウ</t></rPh><phoneticPr fontId="1"/></si>
<si><t>line_x000D_break_x005F_x0041_ and _xD83D__xDE00_</t></si>
<si><t xml:space="preserve">  spaced  </t></si>
</sst>"""

# Rows and cells without r attributes, a lying dimension, every value type.
HANDMADE_SHEET = """<?xml version="1.0" encoding="UTF-8"?>
<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<x:dimension ref="A1:B2"/>
<x:sheetData>
<x:row><x:c t="s"><x:v>0</x:v></x:c><x:c t="s"><x:v>1</x:v></x:c><x:c t="s"><x:v>2</x:v></x:c><x:c t="s"><x:v>3</x:v></x:c></x:row>
<x:row><x:c s="1"><x:v>0</x:v></x:c><x:c s="2"><x:v>45000.5</x:v></x:c><x:c s="3"><x:v>1</x:v></x:c><x:c s="4"><x:v>1.25</x:v></x:c><x:c t="d"><x:v>2024-03-01T06:00:00Z</x:v></x:c></x:row>
<x:row r="5"><x:c r="C5" t="str"><x:f>"a"&amp;"b"</x:f><x:v>ab</x:v></x:c><x:c t="e"><x:f>NA()</x:f><x:v>#N/A</x:v></x:c><x:c><x:f>SUM(A1:A2)</x:f></x:c><x:c t="inlineStr"><x:is><x:t>inline</x:t></x:is></x:c><x:c t="b"><x:v>1</x:v></x:c></x:row>
<x:row r="4"><x:c r="B4"><x:v>-1e-7</x:v></x:c></x:row>
<x:row r="40" ht="30" customHeight="1"/>
</x:sheetData>
<x:mergeCells count="1"><x:mergeCell ref="A45:C46"/></x:mergeCells>
</x:worksheet>"""


def handmade_fixture():
    with zipfile.ZipFile(os.path.join(out, "handmade.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", HANDMADE_WORKBOOK)
        z.writestr("xl/_rels/workbook.xml.rels", WORKBOOK_RELS)
        z.writestr("xl/styles.xml", HANDMADE_STYLES)
        z.writestr("xl/sharedStrings.xml", HANDMADE_STRINGS)
        z.writestr("xl/worksheets/sheet1.xml", HANDMADE_SHEET)


def utf16_fixture():
    """An openpyxl workbook re-packed as some producers write theirs: workbook and
    worksheet parts in UTF-16 (little-endian with a byte order mark, big-endian with one,
    big-endian without one) and relationship targets percent-encoded
    ("worksheets/sheet%201.xml" for the part "worksheets/sheet 1.xml")."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "设备列表"
    ws.append(["设备类型", "设备名称", "机柜名称", "开始U位", "结束U位"])
    ws.append(["服务器", "web-01 😀", "R1", 1, 2])
    notes = wb.create_sheet("说明")
    notes["A1"] = "备注"
    source = io.BytesIO()
    wb.save(source)
    renamed = {"xl/worksheets/sheet1.xml": "xl/worksheets/sheet 1.xml", "xl/worksheets/sheet2.xml": "xl/worksheets/sheet表.xml"}
    targets = {"worksheets/sheet1.xml": "worksheets/sheet%201.xml", "worksheets/sheet2.xml": "worksheets/sheet%E8%A1%A8.xml"}
    encodings = {"xl/worksheets/sheet1.xml": ("utf-16-le", b"\xff\xfe"), "xl/workbook.xml": ("utf-16-be", b"\xfe\xff"),
                 "xl/worksheets/sheet2.xml": ("utf-16-be", b"")}

    def utf16(text, codec, bom):
        # Characters as themselves, not as references, so that they are stored in UTF-16.
        text = re.sub(r"&#(\d+);", lambda m: chr(int(m.group(1))), text)
        text = text.replace("encoding='UTF-8'", 'encoding="UTF-16"').replace('encoding="UTF-8"', 'encoding="UTF-16"')
        if "<?xml" not in text[:10]:
            text = '<?xml version="1.0" encoding="UTF-16"?>' + text
        return bom + text.encode(codec)

    with zipfile.ZipFile(source) as src, zipfile.ZipFile(os.path.join(out, "utf16-targets.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
        for name in src.namelist():
            data = src.read(name)
            if name == "xl/_rels/workbook.xml.rels":
                text = data.decode("utf-8")
                for plain, encoded in targets.items():
                    text = text.replace(plain, encoded)
                    text = text.replace("/xl/" + plain, "/xl/" + encoded)
                data = text.encode("utf-8")
            elif name == "[Content_Types].xml":
                text = data.decode("utf-8")
                for plain, encoded in targets.items():
                    text = text.replace("/xl/" + plain, "/xl/" + encoded)
                data = text.encode("utf-8")
            if name in encodings:
                data = utf16(data.decode("utf-8"), *encodings[name])
            z.writestr(renamed.get(name, name), data)


openpyxl_fixture()
xlsxwriter_fixture()
handmade_fixture()
utf16_fixture()
