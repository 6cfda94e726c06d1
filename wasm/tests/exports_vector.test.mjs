// The SVG diagram and the SVG rack pages through the facade, under node: texts measured
// by the caller's measurer (one crossing per distinct text and font), user texts escaped,
// invalid settings thrown as InputError.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { importFacade } from './import_facade.mjs';

const settings = {
  maxU: 4, perRow: 2, colors: {}, customTypes: [], language: 'en', descriptionMode: 'inside', showRackStats: true,
};

function data() {
  const a = { type: 'Server', name: 'web & "db"', rack: '<R1>', start: 1, end: 2, description: '', model: '',
    serial: '', sourceRow: 2 };
  const b = { type: '语音设备', name: 'pbx', rack: 'R2', start: 3, end: 3, description: '', model: '', serial: '',
    sourceRow: 3 };
  return { devices: [a, b], racks: [{ name: '<R1>', devices: [a] }, { name: 'R2', devices: [b] }], types: ['Server', '语音设备'] };
}

function countingMeasurer() {
  const calls = [];
  return {
    calls,
    measureText(text, font) {
      calls.push([text, font]);
      return text.length * 6;
    },
  };
}

test('the SVG diagram is laid out as the PNG and measured by the caller', async () => {
  const core = await importFacade();
  const measurer = countingMeasurer();
  const svg = await core.generateSvgDiagram(data(), settings, measurer);
  // W = 42 + 270 × 2; H = 188 + 30 + (56 + 128) + 32.
  assert.match(svg, /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg" version="1.1" width="582" height="434" viewBox="0 0 582 434"/);
  assert.ok(svg.includes('>&lt;R1&gt;</text>'));
  assert.ok(svg.includes('>web &amp; &quot;db&quot;</text>'));
  assert.ok(svg.includes('>2 racks  ·  2 devices  ·  4U per rack</text>'));
  assert.ok(svg.includes('<rect x="32" y="152" width="248" height="24" fill="'));
  assert.ok(measurer.calls.some(([text, font]) => text === 'pbx' && font === '700 11px "Microsoft YaHei", "PingFang SC", sans-serif'));
  // Each distinct text and font is measured once.
  const keys = measurer.calls.map(([text, font]) => `${font}|${text}`);
  assert.equal(new Set(keys).size, keys.length);
});

test('rack pages: one SVG per rack; invalid settings are an InputError', async () => {
  const core = await importFacade();
  const pages = await core.generateSvgRackPages(data(), settings, countingMeasurer());
  assert.equal(pages.length, 2);
  assert.ok(pages[0].includes('<title>&lt;R1&gt;</title>'));
  assert.ok(pages[1].includes('>R2  ·  1 devices · 4U</text>'));
  await assert.rejects(core.generateSvgDiagram(data(), { ...settings, perRow: 11 }, countingMeasurer()),
    (e) => e instanceof core.InputError && e.issues[0] === 'Racks per row must be an integer from 1 to 10.');
  await assert.rejects(core.generateSvgRackPages(data(), { ...settings, maxU: 0 }, countingMeasurer()),
    (e) => e instanceof core.InputError);
});
