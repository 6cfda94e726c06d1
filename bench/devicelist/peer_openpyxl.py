#!/usr/bin/python3
"""openpyxl loading the benchmark list (load only), median of several runs."""
import statistics
import sys
import time

import openpyxl


def measure(name, repeats, fn):
    wall, cpu = [], []
    for _ in range(repeats):
        w0, c0 = time.perf_counter(), time.process_time()
        fn()
        wall.append((time.perf_counter() - w0) * 1000)
        cpu.append((time.process_time() - c0) * 1000)
    print("%-48s median %10.3f ms   cpu %10.3f ms" % (name, statistics.median(wall), statistics.median(cpu)))


def touch_all(path):
    wb = openpyxl.load_workbook(path, read_only=True)
    for _ in wb["设备列表"].iter_rows(values_only=True):
        pass
    wb.close()


path = sys.argv[1]
measure("openpyxl load_workbook (load only)", 5, lambda: openpyxl.load_workbook(path))
measure("openpyxl read_only, all rows iterated", 5, lambda: touch_all(path))
