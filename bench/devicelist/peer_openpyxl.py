#!/usr/bin/python3
"""openpyxl loading the benchmark list (load only), median of several runs."""
import statistics
import sys
import time

import openpyxl


def median_ms(repeats, fn):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def touch_all(path):
    wb = openpyxl.load_workbook(path, read_only=True)
    for _ in wb["设备列表"].iter_rows(values_only=True):
        pass
    wb.close()


path = sys.argv[1]
print("%-48s median %10.3f ms" % ("openpyxl load_workbook (load only)", median_ms(5, lambda: openpyxl.load_workbook(path))))
print("%-48s median %10.3f ms" % ("openpyxl read_only, all rows iterated", median_ms(5, lambda: touch_all(path))))
