#!/usr/bin/python3
"""Writes the device-table fixtures with openpyxl (run with Debian's /usr/bin/python3)."""
from openpyxl import Workbook
from openpyxl.styles import Font

def save(wb, name):
    wb.save(name)

# A workbook whose only sheet is not a device sheet; an empty row between the data rows;
# a rack name merged over rows 2 to 5.
wb = Workbook()
ws = wb.active
ws.title = "Sheet1"
ws.append(["Device Type", "Device Name", "Rack Name", "Start U", "End U", "Remarks"])
ws.append(["Server", "a", "R1", 1, 2, "x"])
ws.append(["Server", "b", None, 3, 3, None])
ws.append([None, None, None, None, None, None])
ws.append(["Server", "c", None, 5, 5, None])
ws.append(["Server", "d", "R2", 7, 7, None])
ws.merge_cells("C2:C5")
ws["F7"].font = Font(bold=True)  # a styled empty cell after the data
save(wb, "first-sheet-merged.xlsx")

# 65 columns of data (the last ones not device data).
wb = Workbook()
ws = wb.active
ws.title = "Device List"
ws.append(["Device Type", "Device Name", "Rack Name", "Start U", "End U"])
ws.append(["Server", "a", "R1", 1, 1] + [None] * 59 + ["extra"])
save(wb, "65-columns.xlsx")

# Row 1 empty, data in three columns; a notes sheet before the device sheet.
wb = Workbook()
wb.active.title = "Notes"
ws = wb.create_sheet("设备列表")
ws.append([])
ws.append(["服务器", "a", "R1"])
ws.append(["服务器", "b", "R1"])
save(wb, "no-headings.xlsx")

# 10002 data rows.
wb = Workbook(write_only=True)
ws = wb.create_sheet("Device List")
ws.append(["Device Type", "Device Name", "Rack Name", "Start U", "End U"])
for i in range(10002):
    ws.append(["Server", "d%d" % i, "R%d" % (i // 40), i % 40 + 1, i % 40 + 1])
save(wb, "10002-rows.xlsx")

# A workbook with no worksheet cannot be made by openpyxl; the reader's own tests cover
# broken packages.
