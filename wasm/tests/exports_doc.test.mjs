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
