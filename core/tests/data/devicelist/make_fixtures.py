#!/usr/bin/python3
"""Makes the device-list workbooks the reader tests load.

Run with Debian's Python (python3-openpyxl, python3-xlsxwriter) and
LibreOffice on the PATH:  /usr/bin/python3 make_fixtures.py
The files are committed; run this again only to change them.
"""
import datetime
import os
import random
import shutil
import struct
import subprocess
import tempfile
import zipfile

import openpyxl
import xlsxwriter
from openpyxl.styles import Font, PatternFill

HERE = os.path.dirname(os.path.abspath(__file__))


def out(name):
    return os.path.join(HERE, name)


def openpyxl_list():
    """English headings, a notes sheet first, a merged rack cell, a hyperlink, a number
    serial, a date description, a formula without cached result, a blank styled row."""
    wb = openpyxl.Workbook()
    notes = wb.active
    notes.title = "Notes"
    notes["A1"] = "Usage notes: the reader ignores this sheet."
    ws = wb.create_sheet("Device List")
    ws.append(["Device Type", "Device Name", "Rack", "Start U", "End U", "Model", "Serial No.", "Description"])
    ws.append(["Server", "web-01", "R1", 1, 2, "Dell  R760", 123456, "line one\nline two"])
    for col in range(1, 9):  # row 3: styled, empty
        ws.cell(row=3, column=col).fill = PatternFill("solid", fgColor="FFFF00")
    ws.append([])
    ws["A4"], ws["B4"], ws["C4"], ws["D4"], ws["E4"] = "网络设备", "sw-01", "R1", "10", "11"
    ws["G4"] = " SN-9 "
    ws["H4"] = datetime.date(2024, 5, 1)
    ws["A5"], ws["B5"], ws["D5"], ws["E5"] = "Storage Device", "nas", 20, 24
    ws.merge_cells("C4:C5")
    ws["A6"], ws["B6"], ws["C6"], ws["D6"], ws["E6"] = "servers", "db-01", "R2", 5, 5
    ws["F6"] = '="M"&"X"'
    ws["B2"].hyperlink = "https://example.invalid/web-01"
    ws["B2"].font = Font(underline="single", color="0000FF")
    ws.row_dimensions[12].height = 30  # formatting below the data raises the row count only
    wb.save(out("openpyxl-list.xlsx"))


def xlsxwriter_list():
    """Simplified Chinese headings, rich text, a formula with its cached result, shared strings."""
    wb = xlsxwriter.Workbook(out("xlsxwriter-list.xlsx"))
    ws = wb.add_worksheet("设备列表")
    bold = wb.add_format({"bold": True})
    date = wb.add_format({"num_format": "yyyy-mm-dd"})
    ws.write_row(0, 0, ["设备类型", "设备名称", "机柜名称", "开始U位", "结束U位", "型号", "序列号", "设备说明"])
    ws.write_row(1, 0, ["服务器", "app-01", "A01", 40, 42, "HPE", "SN1"])
    ws.write_rich_string(1, 7, bold, "主", "用")
    ws.write_row(2, 0, ["存储设备", "san-01", "A01", 1, 4])
    ws.write_formula(2, 5, '="FS"&"8000"', None, "FS8000")
    ws.write_datetime(2, 7, datetime.datetime(2024, 1, 2), date)
    ws.write_row(3, 0, ["Voice Device", "pbx", "A02", "7", "7"])
    ws.write_url(3, 6, "https://example.invalid/pbx", string="PBX-SN")
    wb.add_worksheet("说明").write(0, 0, "ignored")
    wb.close()


def issues_list():
    """A Traditional Chinese list with one fault of each kind (messages tested in zh-TW and en)."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "設備清單"
    ws.append(["設備類型", "設備名稱", "機櫃名稱", "起始U位置", "結束U位置"])
    ws.append(["伺服器", "a", "K1", 1, 4])        # 2 ok
    ws.append(["伺服器", None, "K1", 10, 12])     # 3 name missing
    ws.append(["伺服器", "c", "K1", 3, 11])       # 4 overlaps rows 2, 3
    ws.append(["伺服器", "d", "K1", "x", 50])     # 5 start not a number
    ws.append(["伺服器", "e", "K2", 41, 43])      # 6 beyond 42
    wb.save(out("issues-list.xlsx"))


def quoted_texts():
    """Texts with quotes, backslashes and tabs, which the pages receive as JSON."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Devices"
    ws.append(["Device Type", "Device Name", "Rack", "Start U", "End U", "Description"])
    ws.append(['UPS "A"', 'say "hi" \\ there', "R\\1", 1, 2, "tab\there\r\nnext"])
    wb.save(out("quoted-texts.xlsx"))


def sheet1_only():
    """Correct headings and rows, but the sheet keeps its default name."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(["设备类型", "设备名称", "机柜名称", "开始U位", "结束U位"])
    ws.append(["服务器", "a", "R1", 1, 2])
    wb.save(out("sheet1-only.xlsx"))


def libreoffice_copy(src, dst, fmt):
    with tempfile.TemporaryDirectory() as tmp:
        profile = "file://" + os.path.join(tmp, "profile")
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=" + profile, "--convert-to", fmt,
                        "--outdir", tmp, src], check=True, capture_output=True)
        produced = [f for f in os.listdir(tmp) if f != "profile"]
        shutil.copy(os.path.join(tmp, produced[0]), dst)


def compound_file(streams):
    """A minimal OLE compound file (version 3, 512-byte sectors) holding the given
    streams (each at least 4096 bytes, so none lives in the mini stream)."""
    sector = 512
    FREE, END, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
    fat = [FATSECT, END]  # sector 0: the FAT, sector 1: the directory
    starts = []
    for _, data in streams:
        count = -(-len(data) // sector)
        first = len(fat)
        starts.append(first)
        fat += [first + i + 1 for i in range(count - 1)] + [END]
    assert len(fat) <= sector // 4
    fat += [FREE] * (sector // 4 - len(fat))

    def entry(name, kind, left, right, child, start, size):
        encoded = (name + "\0").encode("utf-16-le") if name else b""
        return (encoded.ljust(64, b"\0") + struct.pack("<HBB3I", len(encoded), kind, 1, left, right, child)
                + b"\0" * 16 + b"\0" * 4 + b"\0" * 16 + struct.pack("<IQ", start, size))

    # Siblings form a tree ordered by name length: the shorter name is the child, the
    # longer its right sibling.
    names = [n for n, _ in streams]
    directory = entry("Root Entry", 5, NOSTREAM, NOSTREAM, 1, END, 0)
    directory += entry(names[0], 2, NOSTREAM, 2, NOSTREAM, starts[0], len(streams[0][1]))
    directory += entry(names[1], 2, NOSTREAM, NOSTREAM, NOSTREAM, starts[1], len(streams[1][1]))
    directory += entry("", 0, NOSTREAM, NOSTREAM, NOSTREAM, 0, 0)
    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16 + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6)
              + b"\0" * 6 + struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, END, 0, END, 0)
              + struct.pack("<I", 0) + struct.pack("<I", FREE) * 108)
    body = b"".join(struct.pack("<I", v) for v in fat) + directory
    for _, data in streams:
        body += data.ljust(-(-len(data) // sector) * sector, b"\0")
    return header + body


def encrypted_workbook():
    """What a password-protected workbook looks like: a compound file holding the
    encryption descriptor and the encrypted package (the content here is random)."""
    rnd = random.Random(7)
    info = (struct.pack("<HHI", 4, 4, 0x40) + b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            b'<encryption xmlns="http://schemas.microsoft.com/office/2006/encryption"/>').ljust(4096, b" ")
    package = struct.pack("<Q", 8192) + bytes(rnd.randrange(256) for _ in range(8192))
    with open(out("encrypted.xlsx"), "wb") as f:
        f.write(compound_file([("EncryptionInfo", info), ("EncryptedPackage", package)]))


BOMB_PARTS = {
    "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
    'package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
    'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook'
    '.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override '
    'PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml'
    '.worksheet+xml"/></Types>',
    "_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
    'package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
    'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/'
    'spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
    '<sheet name="设备列表" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
    'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/'
    'officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
}


def bomb(name, declare_small):
    """A 300 MB sheet part packed into a few hundred kilobytes; with declare_small the
    ZIP headers also claim the part is tiny, so only the inflated size can tell."""
    path = out(name)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for part, text in BOMB_PARTS.items():
            z.writestr(part, text)
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=False) as f:
            f.write(b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
            chunk = b" " * (1 << 20)
            for _ in range(300):
                f.write(chunk)
            f.write(b"</sheetData></worksheet>")
    if declare_small:
        data = bytearray(open(path, "rb").read())
        marker = b"xl/worksheets/sheet1.xml"
        pos = 0
        while True:
            pos = data.find(marker, pos)
            if pos < 0:
                break
            if data[pos - 46:pos - 42] == b"PK\x01\x02":  # central directory: size at +24
                struct.pack_into("<I", data, pos - 46 + 24, 1000)
            elif data[pos - 30:pos - 26] == b"PK\x03\x04":  # local header: size at +22
                struct.pack_into("<I", data, pos - 30 + 22, 1000)
            pos += len(marker)
        # The data descriptor after the entry repeats the sizes.
        open(path, "wb").write(bytes(data))


def main():
    openpyxl_list()
    xlsxwriter_list()
    issues_list()
    sheet1_only()
    quoted_texts()
    libreoffice_copy(out("openpyxl-list.xlsx"), out("libreoffice-list.xlsx"), "xlsx")
    # Unreadable files under an .xlsx name.
    libreoffice_copy(out("openpyxl-list.xlsx"), out("legacy-xls.xlsx"), "xls")
    libreoffice_copy(out("openpyxl-list.xlsx"), out("opendocument-ods.xlsx"), "ods")
    with open(out("text-csv.xlsx"), "w", encoding="utf-8") as f:
        f.write("设备类型,设备名称,机柜名称,开始U位,结束U位\n服务器,a,R1,1,2\n")
    with open(out("garbage.xlsx"), "wb") as f:
        f.write(bytes(random.Random(1).randrange(256) for _ in range(4096)))
    whole = open(out("openpyxl-list.xlsx"), "rb").read()
    with open(out("truncated.xlsx"), "wb") as f:
        f.write(whole[: len(whole) // 2])
    encrypted_workbook()
    bomb("bomb.xlsx", declare_small=False)
    bomb("bomb-small-header.xlsx", declare_small=True)


if __name__ == "__main__":
    main()
