#!/usr/bin/python3
"""The peer reader in Python: openpyxl loading the workbook and visiting every cell.
Usage: read_openpyxl.py <file.xlsx> <runs>"""
import statistics
import sys
import time

import openpyxl

path, runs = sys.argv[1], int(sys.argv[2])
wall, cpu = [], []
for _ in range(runs):
    start, cstart = time.perf_counter(), time.process_time()
    ws = openpyxl.load_workbook(path).worksheets[0]
    n = sum(1 for row in ws.iter_rows() for c in row if c.value is not None)
    wall.append((time.perf_counter() - start) * 1000)
    cpu.append((time.process_time() - cstart) * 1000)
    assert n
print(f"{'openpyxl read (python)':<40} median {statistics.median(wall):9.1f} ms wall "
      f"{statistics.median(cpu):9.1f} ms cpu")
