// The table form, the drawing workbook and the templates through the facade under node.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { importFacade } from './import_facade.mjs';

const settings = (over = {}) => ({
  maxU: 42, perRow: 5, colors: {}, customTypes: [], language: 'en', descriptionMode: 'inside', showRackStats: true,
  ...over,
});

test('templates read back as tables with the headings of a new table', async () => {
  const core = await importFacade();
  for (const lang of ['zh-CN', 'zh-TW', 'en']) {
    const bytes = await core.templateWorkbook(lang);
    assert.ok(bytes instanceof Uint8Array);
    assert.deepEqual([bytes[0], bytes[1]], [0x50, 0x4b]);
    const table = await core.readDeviceTable(bytes, lang);
    assert.deepEqual(table.headers, (await core.newDeviceTable(lang)).headers);
    assert.equal(table.rows.length, 14);
  }
  assert.equal(await core.templateFileName('en'), 'example-en.xlsx');

  // Imported unchanged with the default settings: 14 devices in 8 racks, and the diagram
  // the reader yields goes straight into the drawing workbook.
  const defaults = await core.defaultSettings();
  const data = await core.readDeviceList(await core.templateWorkbook('zh-TW'), defaults);
  assert.equal(data.devices.length, 14);
  assert.equal(data.racks.length, 8);
  const xlsx = await core.generateExcelDiagram(data, defaults);
  assert.deepEqual((await core.readDeviceTable(xlsx)).headers.slice(0, 2), ['机房机柜图', '机房机柜图']);
});

test('a written table yields bytes and the diagram; its faults come back as InputError', async () => {
  const core = await importFacade();
  const table = await core.newDeviceTable('en');
  table.rows = [['Server', 'a', 'R1', '1', 2], [], ['Server', 'b', 'R1', '2', '3']];
  await assert.rejects(core.writeDeviceTable(table, settings()), (e) =>
    e.name === 'InputError' && e.issues.length === 1 && e.issues[0] === 'Row 3: R1 U2–U3 overlaps equipment in row(s) 2.');
  table.rows[2][3] = '3';
  const { bytes, data } = await core.writeDeviceTable(table, settings());
  assert.equal(data.devices.length, 2);
  assert.equal(data.devices[1].sourceRow, 3);
  assert.deepEqual((await core.readDeviceTable(bytes, 'en')).rows[1], ['Server', 'b', 'R1', '3', '3', '', '', '']);
  await assert.rejects(core.writeDeviceTable({ headers: 'x' }, settings()), (e) =>
    e.issues[0] === 'Invalid editor data. Reopen the editor.');

  const xlsx = await core.generateExcelDiagram(data, settings());
  assert.deepEqual([xlsx[0], xlsx[1]], [0x50, 0x4b]);
  await assert.rejects(core.generateExcelDiagram(data, settings({ perRow: 0 })), (e) =>
    e.name === 'InputError' && e.issues[0] === 'Racks per row must be an integer from 1 to 10.');
});

test('the editor\'s column roles come from the core, for any heading language', async () => {
  const core = await importFacade();
  const role = (uColumn, required) => ({ uColumn, required });
  for (const lang of ['zh-CN', 'zh-TW', 'en']) {
    const { headers } = await core.newDeviceTable(lang);
    assert.deepEqual(await core.tableColumns(headers), [
      role(false, true), role(false, true), role(false, true), role(true, true), role(true, true),
      role(false, false), role(false, false), role(false, false),
    ], lang);
  }
  // Headings as read from a workbook: aliases, any case, unknown or missing ones.
  assert.deepEqual(await core.tableColumns(['End U Position', '開始U位', 'notes', null, 7]), [
    role(true, true), role(true, true), role(false, false), role(false, false), role(false, false),
  ]);
  assert.deepEqual(await core.tableColumns([]), []);
});
