// The device list functions of the facade, on the built module under node.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { importFacade } from './import_facade.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fixtures = join(here, '..', '..', 'core', 'tests', 'data', 'devicelist');

const facade = await importFacade();
const dl = await facade.deviceListCore();
const fixture = (name) => new Uint8Array(readFileSync(join(fixtures, name)));

test('vocabulary and translation', () => {
  assert.deepEqual(dl.vocabulary.supportedLanguages, ['zh-CN', 'zh-TW', 'en']);
  assert.equal(dl.vocabulary.columnVocabulary.length, 9);
  assert.equal(dl.vocabulary.defaultTypeColors['服务器'], '#4F75DB');
  assert.equal(dl.normalizeLanguage('EN'), 'zh-CN');
  assert.equal(dl.normalizeLanguage(undefined), 'zh-CN');
  assert.equal(dl.canonicalHeader('START_U'), '开始U位');
  assert.equal(dl.localizeHeader('开始U位', 'zh-TW'), '起始U位置');
  assert.equal(dl.localizeType('Servers', 'en'), 'Server');
  assert.equal(dl.sheetName('details', 'en'), 'Equipment Details');
  assert.equal(dl.translate('每柜 {n}U', 'en', { n: 42 }), '42U per rack');
  assert.equal(dl.translate('每柜 {n}U', 'en', { n: 0.1 + 0.2 }), '0.30000000000000004U per rack');
  assert.equal(dl.translate('第 {row} 行：{name}不能为空。', 'zh-TW', { row: 5 }), '第 5 列：{name}不能為空。');
  assert.equal(dl.translate('每柜 {n}U', 'en', { n: '{n}' }), '{n}U per rack');
  assert.equal(dl.translate('已编辑文件后缀', 'en'), 'edited');
});

test('settings arrive loosely typed and are validated as the page holds them', () => {
  const defaults = dl.defaultSettings();
  assert.deepEqual(Object.keys(defaults), ['maxU', 'perRow', 'colors', 'customTypes', 'language', 'descriptionMode', 'showRackStats']);
  assert.deepEqual(dl.validateSettings(defaults), []);
  assert.deepEqual(dl.validateSettings({ ...defaults, maxU: '42', perRow: '5' }), []);
  assert.deepEqual(dl.validateSettings({ ...defaults, language: 'en', maxU: Number('abc'), showRackStats: 'yes' }), [
    'Invalid rack statistics setting.',
    'Rack capacity must be an integer from 1 to 60.',
  ]);
  assert.deepEqual(dl.validateSettings({ ...defaults, maxU: undefined, perRow: null }), [
    '机柜最大 U 数需为 1–60 的整数。',
    '每排机柜数需为 1–10 的整数。',
  ]);
  assert.deepEqual(dl.validateSettings({ ...defaults, customTypes: { name: 'x' } }), ['新增设备类型设置格式无效。']);
  assert.equal(dl.getDescriptionMode({ ...defaults, descriptionMode: undefined }), 'inside');
  assert.equal(dl.getDescriptionMode({ ...defaults, descriptionMode: 5 }), 5);
  assert.equal(dl.isRackStatsShown({ showRackStats: 'no' }), true);
  assert.equal(dl.isRackStatsShown({ showRackStats: false }), false);
});

test('settings load and save', () => {
  assert.deepEqual(dl.loadSettings(null), dl.defaultSettings());
  assert.deepEqual(dl.loadSettings('not json'), dl.defaultSettings());
  const loaded = dl.loadSettings(JSON.stringify({ maxU: '30', language: 'en', showRackStats: false,
    customTypes: [{ name: 'PDU', color: '#112233' }, { name: 'bad', color: 'red' }] }));
  assert.equal(loaded.maxU, 30);
  assert.equal(loaded.language, 'en');
  assert.equal(loaded.showRackStats, false);
  assert.deepEqual(loaded.customTypes, [{ name: 'PDU', color: '#112233' }]);
  assert.equal(loaded.colors.PDU, '#112233');
  assert.deepEqual(dl.loadSettings(dl.saveSettings(loaded)), loaded);
});

test('readDeviceList returns plain objects or throws InputError', async () => {
  const data = await facade.readDeviceList(fixture('openpyxl-list.xlsx'), { ...dl.defaultSettings(), language: 'en' });
  assert.equal(data.devices.length, 4);
  assert.deepEqual(data.devices[0], {
    type: 'Server', name: 'web-01', rack: 'R1', start: 1, end: 2,
    description: 'line one\nline two', model: 'Dell  R760', serial: '123456', sourceRow: 2,
  });
  assert.deepEqual(data.racks.map((r) => r.name), ['R1', 'R2']);
  // Racks list the same device objects, by end U from high to low.
  assert.deepEqual(data.racks[0].devices.map((d) => d.name), ['nas', 'sw-01', 'web-01']);
  assert.equal(data.racks[0].devices[2], data.devices[0]);
  assert.deepEqual(data.types, ['Server', '网络设备', 'Storage Device', 'servers']);

  assert.throws(() => dl.readDeviceList(fixture('issues-list.xlsx'), { ...dl.defaultSettings(), language: 'en' }), (e) =>
    e instanceof facade.InputError && e.name === 'InputError' && e.issues.length === 4 &&
    e.message === 'Row 3: Device Name is required.');
  for (const name of ['garbage.xlsx', 'truncated.xlsx', 'encrypted.xlsx', 'bomb-small-header.xlsx']) {
    assert.throws(() => dl.readDeviceList(fixture(name), dl.defaultSettings()), (e) =>
      e instanceof facade.InputError &&
      e.issues.join() === '无法读取 Excel 文件。请确认文件是有效的 .xlsx 格式，且未损坏或加密。', name);
  }
  // Invalid settings are reported before the bytes are looked at.
  await assert.rejects(facade.readDeviceList(new Uint8Array(0), { maxU: '99' }), (e) =>
    e instanceof facade.InputError && e.message === '机柜最大 U 数需为 1–60 的整数。');
  // Texts that JSON must escape arrive unchanged.
  const quoted = dl.readDeviceList(fixture('quoted-texts.xlsx'), dl.defaultSettings());
  assert.deepEqual(quoted.devices[0], {
    type: 'UPS "A"', name: 'say "hi" \\ there', rack: 'R\\1', start: 1, end: 2,
    description: 'tab\there\r\nnext', model: '', serial: '', sourceRow: 2,
  });
  // An ArrayBuffer is accepted as well.
  const buffer = fixture('xlsxwriter-list.xlsx').buffer;
  assert.equal(dl.readDeviceList(buffer, dl.defaultSettings()).devices.length, 3);
});

// The list as it crossed before the packed form, as JSON text (lists whose texts hold a
// U+0000 still do): the answer envelope, with racks holding the device objects.
function readAsJson(core, bytes, settings) {
  const answer = JSON.parse(core.readDeviceListJson(bytes, JSON.stringify(settings)));
  if (answer.ok !== true) return answer;
  core.releaseDiagram(answer.handle);
  const data = answer.value;
  for (const rack of data.racks) rack.devices = rack.devices.map((i) => data.devices[i]);
  return data;
}

test('the packed crossing yields what the JSON crossing yields', async () => {
  const core = await facade.loadCore();
  const table = await facade.newDeviceTable('en');
  table.rows = [
    ['服务器', 'web-01 🚀', '机柜 A', '1', 2, 'line one\nline two\ttab', 'Dell  R760', 'SN-1'],
    ['網路設備', 'sw "core" \\ 1', '机柜 A', 10, '12', '', '', ''],
    ['Other 𝄞', 'e\u0301 combined', 'R2 🗄️', '3', '3', 'アイウ ☃', '', '０１２'],
    ['服务器', 'db', 'R2', 5, 6, '', 'Model <x> & y', ''],
    // Byte order marks: trimmed from the ends of texts like other spaces.
    ['\uFEFFServer', 'bom', '\uFEFFR3', 1, 1, '\uFEFF', '', ''],
    // Other characters only past the first eight bytes of a text.
    ['Storage', 'nas-0001 long name ☃', 'R3', 2, 3, 'a description in ASCII, then 中文', 'Model 0001 ü', 'SN-2'],
  ];
  const settings = { ...dl.defaultSettings(), language: 'en' };
  const { bytes } = await facade.writeDeviceTable(table, settings);
  const data = dl.readDeviceList(bytes, settings);
  assert.deepEqual(data, readAsJson(core, bytes, settings));
  assert.equal(data.devices.length, 6);
  assert.equal(data.devices[4].type, 'Server');
  for (const rack of data.racks) for (const d of rack.devices) assert.ok(data.devices.includes(d));
  // Every list of the fixtures, and their refusals in every language.
  for (const name of ['openpyxl-list.xlsx', 'libreoffice-list.xlsx', 'quoted-texts.xlsx', 'xlsxwriter-list.xlsx',
    'issues-list.xlsx', 'garbage.xlsx', 'bomb.xlsx']) {
    for (const language of dl.vocabulary.supportedLanguages) {
      const inLanguage = { ...dl.defaultSettings(), language };
      const expected = readAsJson(core, fixture(name), inLanguage);
      if (expected.ok === false) {
        assert.throws(() => dl.readDeviceList(fixture(name), inLanguage), (e) =>
          e instanceof facade.InputError && JSON.stringify(e.issues) === JSON.stringify(expected.issues), `${name} ${language}`);
      } else {
        assert.deepEqual(dl.readDeviceList(fixture(name), inLanguage), expected, `${name} ${language}`);
      }
    }
  }
  // Nothing handed over stays behind: the facade holds its last few lists, no more.
  assert.equal(await facade.heldDiagramCount(), facade.heldLimit);
});

test('colours and labels', () => {
  assert.equal(dl.resolveTypeColor('Servers', { '服务器': '#112233' }), '#112233');
  assert.equal(dl.resolveTypeColor('语音设备', null), '#AE78AC');
  assert.equal(dl.typeNameHash('Voice Device'), 3218835780);
  assert.equal(dl.isHexColor('#abcdef'), true);
  assert.equal(dl.isHexColor(5), false);
  const device = { type: 'x', name: 'web-01', rack: 'R', start: 1, end: 1, description: 'a\nb', model: 'Dell  R760', serial: '', sourceRow: 2 };
  assert.deepEqual(dl.deviceLabelLines(device, dl.defaultSettings()), ['Dell R760', 'web-01', 'a b']);
  assert.deepEqual(dl.deviceLabelLines(device, { descriptionMode: 'comment' }), ['Dell R760', 'web-01']);
});
