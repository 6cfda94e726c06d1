// The preview fragment and the diagram packing through the facade, under node.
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

test('malformed packed data is refused with an error, not read past its end', async () => {
  const facade = await importFacade();
  const core = await facade.loadCore();
  const settingsText = JSON.stringify(settings);
  for (const packed of ['', '1', '1\u0000a', '999999999\u0000x', 'x\u0000y', '0\u00001\u0000R\u00005']) {
    const result = core.buildPreviewMarkup(packed, settingsText);
    assert.equal(result.ok, false, JSON.stringify(packed));
    assert.match(result.error, /diagram data/);
  }
  assert.equal(core.buildPreviewMarkup(facade.packDiagram(data()), settingsText).ok, true);
});
