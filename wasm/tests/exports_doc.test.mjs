// The preview fragment and the crossing of diagram data through the facade, under node.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { importFacade } from './import_facade.mjs';

const settings = {
  maxU: 42, perRow: 5, colors: {}, customTypes: [], language: 'en', descriptionMode: 'inside', showRackStats: true,
};

function data() {
  const a = { type: 'Server', name: 'web "01"', rack: '<b>', start: 1, end: 1, description: 'a\u00a0b', model: 'M',
    serial: '', sourceRow: 2 };
  const b = { type: '语音设备', name: 'pbx', rack: 'R2', start: 3, end: 5, description: '', model: '', serial: 'S',
    sourceRow: 3 };
  return { devices: [a, b], racks: [{ name: '<b>', devices: [a] }, { name: 'R2', devices: [b] }], types: ['Server', '语音设备'] };
}

test('the fragment is the same for shared and for copied device records', async () => {
  const core = await importFacade();
  const shared = await core.buildPreviewMarkup(data(), settings);
  const copied = await core.buildPreviewMarkup(JSON.parse(JSON.stringify(data())), settings);
  assert.equal(copied, shared);
  assert.match(shared, /^<div class="preview-toolbar"><span>2 racks · 2 devices<\/span><span>42U per rack<\/span><\/div>/);
  assert.ok(shared.includes('<div class="rack-title" title="&lt;b&gt;">&lt;b&gt;</div>'));
  assert.ok(shared.includes('title="web &quot;01&quot; · Server · U1–U1 · M · a\u00a0b"'));
  assert.ok(shared.includes('title="pbx · 语音设备 · U3–U5 · S"'));
  assert.ok(shared.includes('background:#AE78AC'));
  assert.equal(await core.buildPreviewMarkup(null, settings), '');
  assert.equal(await core.escapeHtml(`<a href="x">'&'</a>`), '&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;');
});

test('a rack may hold copies of the list\'s devices, or a device the list does not hold', async () => {
  const core = await importFacade();
  const shared = await core.buildPreviewMarkup(data(), settings);
  // Copies of the list's devices in the racks (as JSON makes them) draw as the devices themselves.
  const copies = data();
  copies.racks = copies.racks.map((rack) => ({ ...rack, devices: rack.devices.map((d) => ({ ...d })) }));
  assert.equal(await core.buildPreviewMarkup(copies, settings), shared);
  // A device only a rack holds is drawn in it and counted there, not in the list.
  const extra = data();
  const pdu = { type: 'Server', name: 'pdu-1', rack: 'R2', start: 7, end: 7, description: '', model: '', serial: '',
    sourceRow: 3 };
  extra.racks[1].devices.push(pdu, { ...extra.devices[1] });
  const markup = await core.buildPreviewMarkup(extra, settings);
  assert.match(markup, /^<div class="preview-toolbar"><span>2 racks · 2 devices<\/span>/);
  assert.ok(markup.includes('title="pdu-1 · Server · U7–U7"'), markup);
  assert.ok(markup.includes('<div class="rack-summary">3 devices · 42U</div>'), markup);
  const word = await core.generateWordDocument(extra, settings);
  assert.deepEqual(Array.from(word.slice(0, 2)), [0x50, 0x4b]);
});

test('a fragment under invalid settings is refused with the settings issues', async () => {
  const core = await importFacade();
  await assert.rejects(core.buildPreviewMarkup(data(), { ...settings, perRow: 0 }), {
    name: 'InputError', message: 'Racks per row must be an integer from 1 to 10.',
  });
});

test('the Word document comes back as the bytes of a ZIP package', async () => {
  const core = await importFacade();
  const bytes = await core.generateWordDocument(data(), settings);
  assert.ok(bytes instanceof Uint8Array);
  assert.deepEqual(Array.from(bytes.slice(0, 2)), [0x50, 0x4b]);
  await assert.rejects(core.generateWordDocument(data(), { ...settings, maxU: 'abc' }), {
    name: 'InputError', message: 'Rack capacity must be an integer from 1 to 60.',
  });
});

test('malformed diagram data is refused with an error, and a released handle too', async () => {
  const facade = await importFacade();
  const core = await facade.loadCore();
  const settingsText = JSON.stringify(settings);
  for (const argument of ['', '1', '{', '[]', '{"racks":[{"devices":[7]}]}', '{"racks":[{"devices":["x"]}]}', 999999, null]) {
    const result = core.buildPreviewMarkup(argument, settingsText);
    assert.equal(result.ok, false, JSON.stringify(argument));
    assert.match(result.error, /diagram data/);
  }
  assert.equal(core.buildPreviewMarkup(facade.diagramJson(data()), settingsText).ok, true);
});

test('any character in a device text crosses into the core without shifting the fields after it', async () => {
  const facade = await importFacade();
  const odd = data();
  odd.devices[0].name = 'web\u0000"01"\u0001';
  odd.devices[0].model = 'M\u001f';
  const markup = await facade.buildPreviewMarkup(odd, settings);
  // Control characters other than tab, line feed and carriage return become U+FFFD, as the reader does.
  assert.ok(markup.includes('title="web\ufffd&quot;01&quot;\ufffd · Server · U1–U1 · M\ufffd · a\u00a0b"'), markup);
  assert.ok(markup.includes('title="pbx · 语音设备 · U3–U5 · S"'));
  const word = await facade.generateWordDocument(odd, settings);
  assert.deepEqual(Array.from(word.slice(0, 2)), [0x50, 0x4b]);
});

test('read lists are held by handle, at most a few at a time, and released ones still draw', async () => {
  const facade = await importFacade();
  const bytes = await facade.templateWorkbook('zh-CN');
  const first = await facade.readDeviceList(bytes, settings);
  assert.notEqual(facade.heldHandle(first), null);
  const expected = await facade.buildPreviewMarkup(first, settings);
  // A copy carries no handle and crosses as JSON; it draws the same.
  assert.equal(facade.heldHandle(structuredClone(first)), null);
  assert.equal(await facade.buildPreviewMarkup(structuredClone(first), settings), expected);
  assert.equal(JSON.stringify(first), JSON.stringify(structuredClone(first)));
  const before = await facade.heldDiagramCount();
  // The start-up warm-up keeps nothing.
  await facade.warmUp();
  assert.equal(await facade.heldDiagramCount(), before);
  for (let i = 0; i < 2 * facade.heldLimit + 1; i++) await facade.readDeviceList(bytes, settings);
  assert.ok((await facade.heldDiagramCount()) <= Math.max(before, facade.heldLimit));
  assert.equal(facade.heldHandle(first), null);
  assert.equal(await facade.buildPreviewMarkup(first, settings), expected);
  const [held, released] = await Promise.all([
    facade.generateExcelDiagram(await facade.readDeviceList(bytes, settings), settings),
    facade.generateExcelDiagram(first, settings),
  ]);
  assert.equal(held.length, released.length);
});

test('the band encoder writes the bytes of the whole-image encoder and refuses wrong bands', async () => {
  const core = await importFacade();
  const module = await core.loadCore();
  // 7 × 300 opaque pixels: runs of equal rows and varied ones, bands of 128, 128 and 44 rows.
  const width = 7;
  const height = 300;
  const pixels = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      pixels.set([y % 50 < 20 ? 255 : (x * 31 + y) & 255, (y >> 3) & 255, x * 9, 255], i);
    }
  }
  const whole = await core.encodePng(pixels, width, height);
  const encoder = core.createPngEncoderWith(module, width, height);
  for (let top = 0; top < height; top += 128) {
    const rows = Math.min(128, height - top);
    assert.equal(encoder.addRows(pixels.subarray(top * width * 4, (top + rows) * width * 4), rows), true);
  }
  assert.deepEqual(encoder.finish(), whole);
  assert.equal(encoder.finish(), null, 'finished once');

  const cases = [
    { what: 'a band shorter than its rows', bands: [[pixels.subarray(0, width * 4 * 2 - 1), 2]] },
    { what: 'more rows than the image', bands: [[pixels, height], [pixels.subarray(0, width * 4), 1]] },
  ];
  for (const { what, bands } of cases) {
    const e = core.createPngEncoderWith(module, width, height);
    const added = bands.map(([bytes, rows]) => e.addRows(bytes, rows));
    assert.equal(added.at(-1), false, what);
    assert.equal(e.finish(), null, what);
  }
  const short = core.createPngEncoderWith(module, width, height);
  assert.equal(short.addRows(pixels.subarray(0, width * 4 * 10), 10), true);
  assert.equal(short.finish(), null, 'rows missing');
});
