/* The peer writer: libxlsxwriter writing the same 10,000-row device list.
 *   bench_ooxml_libxlsxwriter <out.xlsx> <runs> */
#include <stdio.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <time.h>
#include <xlsxwriter.h>

static const char* kHeadings[] = {"设备类型", "设备名称", "机柜名称", "开始U位", "结束U位", "型号", "序列号", "设备说明"};
static const char* kTypes[] = {"服务器", "存储设备", "网络设备", "安全设备", "小型机", "台式机", "其他设备"};

/* Writes the rows that devices.hpp describes. The formulas are repeated here in C, so a change in
   one place must be made in the other to keep the comparison fair. */
static void writeOnce(const char* path) {
  lxw_workbook* wb = workbook_new(path);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "设备列表");
  lxw_format* header = workbook_add_format(wb);
  format_set_font_name(header, "Microsoft YaHei");
  format_set_font_size(header, 10);
  format_set_bold(header);
  format_set_font_color(header, 0xFFFFFF);
  format_set_bg_color(header, 0x1B2C47);
  format_set_pattern(header, LXW_PATTERN_SOLID);
  worksheet_freeze_panes(ws, 1, 0);
  worksheet_set_column(ws, 0, 7, 18, NULL);
  for (int c = 0; c < 8; ++c) worksheet_write_string(ws, 0, (lxw_col_t)c, kHeadings[c], header);
  char buf[128];
  for (int i = 0; i < 10000; ++i) {
    /* Row 0 holds the headings, so device i goes to row i + 1. */
    lxw_row_t r = (lxw_row_t)(i + 1);
    worksheet_write_string(ws, r, 0, kTypes[i % 7], NULL);
    snprintf(buf, sizeof buf, "device-%d", i);
    worksheet_write_string(ws, r, 1, buf, NULL);
    /* Twenty devices to a rack, 2 U each, filling U 1 to 40. For i = 45 the rack is R3, the start
       is 5 * 2 + 1 = 11 and the end is 12. */
    snprintf(buf, sizeof buf, "R%d", i / 20 + 1);
    worksheet_write_string(ws, r, 2, buf, NULL);
    worksheet_write_number(ws, r, 3, (i % 20) * 2 + 1, NULL);
    worksheet_write_number(ws, r, 4, (i % 20) * 2 + 2, NULL);
    snprintf(buf, sizeof buf, "Model %d", i % 37);
    worksheet_write_string(ws, r, 5, buf, NULL);
    snprintf(buf, sizeof buf, "SN%d", 100000 + i);
    worksheet_write_string(ws, r, 6, buf, NULL);
    snprintf(buf, sizeof buf, "Description of device %d in the rack", i);
    worksheet_write_string(ws, r, 7, buf, NULL);
  }
  /* The file is written on close, so this call is part of what is timed. */
  if (workbook_close(wb) != LXW_NO_ERROR) exit(1);
}

/* User and system time of the process so far, in milliseconds. Only the difference of two readings
   is meaningful for a run. */
static double cpuMs(void) {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return (double)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
         (double)(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

static int cmp(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int runs = atoi(argv[2]);
  /* At least one run is needed, as the medians are read at index runs / 2. */
  double* t = calloc((size_t)runs, sizeof *t);
  double* c = calloc((size_t)runs, sizeof *c);
  for (int i = 0; i < runs; ++i) {
    struct timespec a, b;
    double c0 = cpuMs();
    clock_gettime(CLOCK_MONOTONIC, &a);
    writeOnce(argv[1]);
    clock_gettime(CLOCK_MONOTONIC, &b);
    c[i] = cpuMs() - c0;
    t[i] = (double)(b.tv_sec - a.tv_sec) * 1e3 + (double)(b.tv_nsec - a.tv_nsec) / 1e6;
  }
  /* Sorted separately, so the two medians need not belong to the same run. */
  qsort(t, (size_t)runs, sizeof *t, cmp);
  qsort(c, (size_t)runs, sizeof *c, cmp);
  printf("%-40s median %9.1f ms wall %9.1f ms cpu\n", "libxlsxwriter write (C)", t[runs / 2], c[runs / 2]);
  free(t);
  free(c);
  return 0;
}
