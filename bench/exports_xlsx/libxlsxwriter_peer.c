/* The peer of the drawing workbook benchmark: the same cells, merges and styles as the
 * 10,000-device drawing workbook, written with libxlsxwriter. Formats are made once per
 * distinct style (its natural use). Prints the median of 9 runs. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xlsxwriter.h>

/* These sizes must agree with benchDiagram in bench_data.hpp, or the two workbooks no longer hold
   the same cells. */
#define RACKS 250
#define PER_RACK 40
#define U 42
#define P 5
#define TYPES 8
/* A rack takes three columns (U number, device, U number) and a gap column, and the last gap is
   dropped: 4 * 5 - 2 = 18. */
#define LAST_COL (4 * P - 2) /* 0-based column S */

static const char* types[TYPES] = {"服务器", "存储设备", "网络设备", "安全设备", "小型机", "台式机", "其他设备", "PDU"};
/* Parallel to types: one index picks both the name and the colour. */
static const uint32_t colors[TYPES] = {0x4F75DB, 0x8367D9, 0x16A6A2, 0xE69B4B, 0xD96D91, 0x7A9A65, 0x78859A, 0xB07679};

/* Each call adds a new format to the workbook, which owns it and frees it on close. Callers keep
   the pointer and reuse it, and must not free it. */
static lxw_format* font(lxw_workbook* wb, int bold, uint32_t color, double size) {
  lxw_format* f = workbook_add_format(wb);
  format_set_font_name(f, "Microsoft YaHei");
  if (bold) format_set_bold(f);
  format_set_font_color(f, color);
  format_set_font_size(f, size);
  return f;
}

/* The library stores horizontal and vertical alignment apart, so the second call adds to the first
   instead of replacing it. */
static void centre(lxw_format* f) {
  format_set_align(f, LXW_ALIGN_CENTER);
  format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
}

static void thin(lxw_format* f) {
  format_set_border(f, LXW_BORDER_THIN);
  format_set_border_color(f, 0xE0E7EF);
}

/* The largest font size, up to 9, at which two lines fit a cell of the given number of rows. Width
   is estimated at 0.6 of the font size per byte, height at 1.2 per line. For "Model-0 SN0" over
   "dev-0-0" in one row, the width allows 145 / 6.6 = 21.97 and the height (23 - 4) / 2.4 = 7.92,
   so 7.92 is returned. Three rows would allow 27.08, so the cap of 9 holds. */
static double label_size(const char* line1, const char* line2, int rows) {
  double w1 = 0.6 * (double)strlen(line1), w2 = 0.6 * (double)strlen(line2);
  double k = w1 > w2 ? w1 : w2;
  /* Treating k below 1 as 1 also keeps two empty lines from dividing by zero. */
  double h = (rows * 23.0 - 4) / (2 * 1.2), w = 145 / (k < 1 ? 1 : k), s = 9;
  if (h < s) s = h;
  if (w < s) s = w;
  return s;
}

static void write_workbook(const char* path) {
  lxw_workbook* wb = workbook_new(path);
  lxw_doc_properties props = {.author = "Velmora"};
  workbook_set_properties(wb, &props);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "机柜图");
  lxw_worksheet* ds = workbook_add_worksheet(wb, "设备明细");

  lxw_format* title = font(wb, 1, 0x14233C, 19);
  format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
  lxw_format* summary = font(wb, 0, 0x64748B, 10);
  lxw_format* legendHead = font(wb, 1, 0x233858, 11);
  lxw_format* legend[TYPES];
  lxw_format* header = font(wb, 1, 0xFFFFFF, 11);
  format_set_bg_color(header, 0x1B2C47);
  centre(header);
  lxw_format* stats = font(wb, 0, 0x617087, 9);
  centre(stats);
  lxw_format* unum = font(wb, 0, 0x8190A5, 9);
  format_set_bg_color(unum, 0xF1F5F9);
  thin(unum);
  centre(unum);
  lxw_format* empty = workbook_add_format(wb);
  format_set_bg_color(empty, 0xF8FAFC);
  thin(empty);
  /* Filled on first use, by type and by one-row or merged cell; NULL means not made yet. */
  lxw_format* deviceFmt[TYPES][2] = {{0}};
  for (int t = 0; t < TYPES; ++t) {
    legend[t] = font(wb, 1, 0xFFFFFF, 10);
    format_set_bg_color(legend[t], colors[t]);
    centre(legend[t]);
  }

  worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
  worksheet_set_paper(ws, 9);
  worksheet_set_landscape(ws);
  /* One page wide and, with 0 for the height, as many pages tall as needed. */
  worksheet_fit_to_pages(ws, 1, 0);

  /* L is the legend rows, (8 + 4) / 5 = 2. f is the header and statistics rows above the U rows. H
     is the distance between rows of racks, 42 + 2 + 3 = 47. T is the 1-based row of the first rack
     header, 8. R is the rows of racks, (250 + 4) / 5 = 50. */
  const int L = (TYPES + P - 1) / P, f = 2, H = U + f + 3, T = 6 + L, R = (RACKS + P - 1) / P;
  worksheet_merge_range(ws, 0, 0, 0, LAST_COL, "机房机柜图", title);
  worksheet_set_row(ws, 0, 36, NULL);
  char text[256], line1[64], line2[64];
  snprintf(text, sizeof text, "%d 个机柜  ·  %d 台设备  ·  每柜 %dU", RACKS, RACKS * PER_RACK, U);
  worksheet_merge_range(ws, 1, 0, 1, LAST_COL, text, summary);
  worksheet_set_row(ws, 1, 23, NULL);
  worksheet_write_string(ws, 3, 0, "设备类型图例", legendHead);
  for (int k = 0; k < TYPES; ++k) {
    /* Five legend entries to a row, lined up with the racks below: k = 7 lands on row 5, column 8. */
    int row = 4 + k / P, col = 4 * (k % P);
    worksheet_merge_range(ws, row, col, row, col + 2, types[k], legend[k]);
    worksheet_set_row(ws, row, 24, NULL);
  }

  for (int d = 0; d < RACKS; ++d) {
    /* A is the 0-based header row of this rack. For d = 7, w = 1 and p = 2, so the columns are 8,
       9 and 10 and A = 7 + 47 = 54. */
    int w = d / P, p = d % P, left = 4 * p, dev = left + 1, right = left + 2, A = T - 1 + w * H;
    worksheet_set_column(ws, left, left, 3.5, NULL);
    worksheet_set_column(ws, dev, dev, 29, NULL);
    worksheet_set_column(ws, right, right, 3.5, NULL);
    /* The fifth rack in a row has no gap column after it: 16 + 3 = 19 is past LAST_COL. */
    if (left + 3 <= LAST_COL) worksheet_set_column(ws, left + 3, left + 3, 4, NULL);
    snprintf(text, sizeof text, "R%d", d + 1);
    worksheet_merge_range(ws, A, left, A, right, text, header);
    worksheet_set_row(ws, A, 27, NULL);
    snprintf(text, sizeof text, "%d 台设备 · %dU", PER_RACK, U);
    worksheet_write_string(ws, A + 1, dev, text, stats);
    worksheet_set_row(ws, A + 1, 21, NULL);
    /* The highest U is at the top: U 42 goes to row A + 2 and U 1 to row A + 43. This loop must
       come before the device loop, because a later write to a cell replaces the earlier one and
       these blanks would wipe out the labels. */
    for (int u = U; u >= 1; --u) {
      int row = A + f + (U - u);
      worksheet_set_row(ws, row, 23, NULL);
      worksheet_write_number(ws, row, left, u, unum);
      worksheet_write_blank(ws, row, dev, empty);
      worksheet_write_number(ws, row, right, u, unum);
    }
    for (int j = PER_RACK - 1; j >= 0; --j) { /* by end U, high to low */
      /* The last device is 3 U high: j = 39 covers U 40 to 42, rows A + 2 to A + 4. j = 38 is U 39
         alone, row A + 5. */
      int start = j + 1, end = j == PER_RACK - 1 ? U : j + 1, t = (d + j) % TYPES;
      int top = A + f + (U - end), bottom = A + f + (U - start), big = bottom > top;
      snprintf(line1, sizeof line1, "Model-%d SN%d", j % 7, d * PER_RACK + j);
      snprintf(line2, sizeof line2, "dev-%d-%d", d, j);
      snprintf(text, sizeof text, "%s\n%s", line1, line2);
      /* The font size comes from the first device of this type and height. Reusing it is sound
         because these labels are short enough that the row height or the cap of 9 decides the
         size, not the text. */
      if (!deviceFmt[t][big]) {
        lxw_format* df = font(wb, 1, 0xFFFFFF, label_size(line1, line2, bottom - top + 1));
        format_set_bg_color(df, colors[t]);
        thin(df);
        centre(df);
        format_set_text_wrap(df);
        deviceFmt[t][big] = df;
      }
      /* The library refuses to merge a single cell, so a 1 U device is written as a plain string. */
      if (big)
        worksheet_merge_range(ws, top, dev, bottom, dev, text, deviceFmt[t][big]);
      else
        worksheet_write_string(ws, top, dev, text, deviceFmt[t][big]);
    }
  }
  worksheet_print_area(ws, 0, 0, T + R * H - 3, LAST_COL);

  /* Details sheet. */
  static const char* headings[9] = {"机柜名称", "设备名称", "设备类型", "开始U位", "结束U位", "型号", "序列号", "设备说明", "原表行号"};
  static const double widths[9] = {18, 24, 18, 12, 12, 22, 25, 42, 12};
  lxw_format* head = font(wb, 1, 0xFFFFFF, 10);
  format_set_bg_color(head, 0x1B2C47);
  format_set_align(head, LXW_ALIGN_VERTICAL_CENTER);
  lxw_format* plain = font(wb, 0, 0x1B2940, 10);
  format_set_align(plain, LXW_ALIGN_VERTICAL_CENTER);
  format_set_text_wrap(plain);
  lxw_format* typeFmt[TYPES];
  for (int t = 0; t < TYPES; ++t) {
    typeFmt[t] = font(wb, 1, 0xFFFFFF, 10);
    format_set_bg_color(typeFmt[t], colors[t]);
    format_set_align(typeFmt[t], LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(typeFmt[t]);
  }
  worksheet_freeze_panes(ds, 1, 0);
  for (int c = 0; c < 9; ++c) {
    worksheet_set_column(ds, c, c, widths[c], NULL);
    worksheet_write_string(ds, 0, c, headings[c], head);
  }
  worksheet_set_row(ds, 0, 28, NULL);
  /* Row 0 holds the headings. The row number runs on across racks, so the last device is on row
     10,000. */
  int row = 1;
  for (int d = 0; d < RACKS; ++d)
    for (int j = 0; j < PER_RACK; ++j, ++row) {
      int t = (d + j) % TYPES;
      snprintf(text, sizeof text, "R%d", d + 1);
      worksheet_write_string(ds, row, 0, text, plain);
      snprintf(text, sizeof text, "dev-%d-%d", d, j);
      worksheet_write_string(ds, row, 1, text, plain);
      worksheet_write_string(ds, row, 2, types[t], typeFmt[t]);
      worksheet_write_number(ds, row, 3, j + 1, plain);
      worksheet_write_number(ds, row, 4, j == PER_RACK - 1 ? U : j + 1, plain);
      snprintf(text, sizeof text, "Model-%d", j % 7);
      worksheet_write_string(ds, row, 5, text, plain);
      snprintf(text, sizeof text, "SN%d", d * PER_RACK + j);
      worksheet_write_string(ds, row, 6, text, plain);
      /* A blank with a format still writes a cell, so the empty description column keeps its font
         and alignment. */
      worksheet_write_blank(ds, row, 7, plain);
      /* The source row is 1-based with headings in row 1, so the first device gives 2, as
         sourceRow does in benchDiagram. */
      worksheet_write_number(ds, row, 8, row + 1, plain);
      worksheet_set_row(ds, row, 24, NULL);
    }
  worksheet_autofilter(ds, 0, 0, 0, 8);
  /* Closing is what assembles and writes the file, and it frees the workbook with its formats. It
     therefore belongs inside the timed function. */
  if (workbook_close(wb) != LXW_NO_ERROR) {
    fprintf(stderr, "libxlsxwriter: cannot write %s\n", path);
    exit(1);
  }
}

/* Compares instead of returning the difference: 1.2 - 1.5 cut to an int would be 0, and the two
   times would count as equal. */
static int compare(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "/tmp/velmora-bench-libxlsxwriter.xlsx";
  double times[9], cpu[9];
  for (int i = 0; i < 9; ++i) {
    struct timespec a, b;
    clock_t c = clock();
    clock_gettime(CLOCK_MONOTONIC, &a);
    write_workbook(path);
    clock_gettime(CLOCK_MONOTONIC, &b);
    cpu[i] = 1000.0 * (double)(clock() - c) / CLOCKS_PER_SEC;
    times[i] = (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
  }
  /* The two arrays are sorted apart, so the wall and CPU medians may come from different runs.
     Index 4 is the middle of the nine. */
  qsort(times, 9, sizeof times[0], compare);
  qsort(cpu, 9, sizeof cpu[0], compare);
  printf("%-48s median %10.3f ms\n", "libxlsxwriter: same cells, merges, styles to file", times[4]);
  printf("%-48s median %10.3f ms\n", "libxlsxwriter: to file (CPU time)", cpu[4]);
  return 0;
}
