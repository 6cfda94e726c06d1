#!/usr/bin/python3
"""Writes the benchmark input: a 10,000-row device list made by xlsxwriter, so no reader
under test reads its own producer's file. Usage: make_input.py <out.xlsx>"""
import sys

import xlsxwriter

HEADINGS = ["设备类型", "设备名称", "机柜名称", "开始U位", "结束U位", "型号", "序列号", "设备说明"]
TYPES = ["服务器", "存储设备", "网络设备", "安全设备", "小型机", "台式机", "其他设备"]

wb = xlsxwriter.Workbook(sys.argv[1])
ws = wb.add_worksheet("设备列表")
ws.write_row(0, 0, HEADINGS, wb.add_format({"bold": True}))
for i in range(10000):
    ws.write_row(i + 1, 0, [TYPES[i % 7], f"device-{i}", f"R{i // 20 + 1}", (i % 20) * 2 + 1, (i % 20) * 2 + 2,
                            f"Model {i % 37}", f"SN{100000 + i}", f"Description of device {i} in the rack"])
wb.close()
