#!/usr/bin/python3
"""Writes a device list workbook with 10,000 valid device rows (the reader's row limit):
250 racks of 42 U, devices of 1 to 4 U with all eight columns filled.
Usage: /usr/bin/python3 make_list.py OUT.xlsx"""
import random
import sys

import xlsxwriter

TYPES = ["服务器", "存储设备", "网络设备", "安全设备", "小型机", "台式机", "其他设备", "Voice Device", "PDU"]


def main(path):
    rnd = random.Random(42)
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet("设备列表")
    ws.write_row(0, 0, ["设备类型", "设备名称", "机柜名称", "开始U位", "结束U位", "型号", "序列号", "设备说明"])
    row = 1
    rack = 0
    while row <= 10000:
        rack += 1
        u = 1
        while u <= 42 and row <= 10000:
            height = rnd.choice([1, 1, 1, 2, 2, 4])
            if u + height - 1 > 42:
                break
            serial = rnd.randrange(10**8, 10**9) if rnd.random() < 0.3 else "SN-%08d" % row
            ws.write_row(row, 0, [rnd.choice(TYPES), "dev-%05d" % row, "RACK-%03d" % rack, u, u + height - 1,
                                  "Model %d" % rnd.randrange(100), serial, "description of device %d" % row])
            row += 1
            u += height
    wb.close()


if __name__ == "__main__":
    main(sys.argv[1])
