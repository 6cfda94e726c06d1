// The secondary windows inside the desktop shell, with the shell's bridge faked across
// pages (shell-hub.mjs): window creation with label, address, title and size; the
// events and their token and owner checks; saving through the dialog and save_export;
// the main window's listeners over the life of its exchanges.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { createDeflateRaw, deflateRawSync } from 'node:zlib';
import { browser, server, useServerAndBrowser } from './harness.mjs';
import { chooseFile, deviceList, manyDevices, readTemplate, settledHeadline } from './mainwindow-support.mjs';
import { editorMessage, headline, settledMessage, switchLanguage } from './windows-support.mjs';
import { shellHub } from './shell-hub.mjs';

useServerAndBrowser();

const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const cell = (row, column) => `textarea[data-row="${row}"][data-column="${column}"]`;

async function startMain(options) {
  const hub = await shellHub(browser, server.url, options);
  const page = await hub.open('main', 'index.html');
  await page.waitForSelector('#statusContent');
  return { hub, page };
}

async function importInto(page, name, bytes) {
  await chooseFile(page, name, bytes);
  return settledHeadline(page);
}

/** Clicks in the main window and resolves with the window the shell was asked to create. */
async function createdBy(hub, page, selector) {
  const count = hub.created.length;
  await page.click(selector);
  await waitFor(() => hub.created.length > count && hub.windows.has(hub.created[count].label));
  const options = hub.created[count];
  return { options, window: hub.windows.get(options.label) };
}

async function waitFor(condition, timeout = 10000) {
  const end = Date.now() + timeout;
  while (!condition()) {
    if (Date.now() > end) throw new Error('condition not met in time');
    await new Promise((r) => setTimeout(r, 20));
  }
}

describe('inside the desktop shell', () => {
  test('the preview window: options, one answer per exchange, fragments from later openings, language broadcasts', async () => {
    const { hub, page } = await startMain({ screen: { width: 1440, height: 900 } });
    await importInto(page, 'example-zh-cn.xlsx', await readTemplate('zh-CN'));
    const { options, window: preview } = await createdBy(hub, page, '#previewViewport');
    const token = options.label.slice('rack-preview-'.length);
    assert.match(token, uuid);
    const owner = new URL(options.url, server.url).searchParams.get('owner');
    assert.match(owner, uuid);
    assert.deepEqual(options, {
      label: `rack-preview-${token}`,
      url: `preview.html?token=${token}&language=zh-CN&owner=${owner}`,
      title: '机柜图放大预览',
      width: 1100,
      height: 800,
      resizable: true,
      center: true,
    });
    await preview.waitForSelector('#popupContent .rack-card');
    assert.equal(await preview.locator('#popupContent .rack-card').count(), 8);
    assert.equal(hub.titles.get(options.label), '机柜图放大预览');
    // The main window stopped listening after its one answer.
    await waitFor(() => hub.listenerCount('main', 'rack-preview-ready') === 0);

    // A second opening after another import also reaches the first preview.
    await importInto(page, 'one.xlsx', await deviceList([['服务器', 'A', 'R1', 1, 2]]));
    const second = await createdBy(hub, page, '#previewViewport');
    assert.notEqual(second.options.label, options.label);
    await second.window.waitForSelector('#popupContent .rack-card');
    await preview.waitForFunction(() => document.querySelectorAll('#popupContent .rack-card').length === 1);

    // A language broadcast from another main window changes nothing; its own does.
    hub.emit('rack-language-change', { owner: 'ffffffff-ffff-4fff-bfff-ffffffffffff', language: 'en', html: '' });
    await preview.waitForTimeout(300);
    assert.equal(await preview.textContent('h1'), '机柜图放大预览');
    await switchLanguage(page, 'en');
    await preview.waitForFunction(() => document.querySelector('h1').textContent === 'Enlarged rack diagram');
    assert.equal(hub.titles.get(options.label), 'Enlarged rack diagram');
    assert.equal(await preview.textContent('#popupContent .preview-toolbar span'), '1 racks · 1 devices');

    // A reloaded preview announces itself again (in the language of its address) and
    // gets no answer.
    await preview.reload();
    await preview.waitForFunction(() => document.getElementById('popupContent').textContent === '正在加载预览图…');
    await preview.waitForTimeout(400);
    assert.equal(await preview.textContent('#popupContent'), '正在加载预览图…');
    assert.deepEqual(hub.errors, []);
    await hub.context.close();
  });

  test('a preview window closed before it announced itself releases the main window\'s listener', async () => {
    const { hub, page } = await startMain();
    await importInto(page, 'example-zh-cn.xlsx', await readTemplate('zh-CN'));
    hub.silenced.add('rack-preview-ready');
    const { window: preview } = await createdBy(hub, page, '#previewViewport');
    await waitFor(() => hub.listenerCount('main', 'rack-preview-ready') === 1);
    // Still open and silent: the listener stays.
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(hub.listenerCount('main', 'rack-preview-ready'), 1);
    await preview.close();
    await waitFor(() => hub.listenerCount('main', 'rack-preview-ready') === 0, 5000);
    assert.deepEqual(hub.errors, []);
    await hub.context.close();
  });

  test('the editor window: init, apply, save through the dialog and save_export, reload, foreign tokens', async () => {
    const { hub, page } = await startMain({ screen: { width: 1000, height: 700 } });
    await importInto(page, 'example-zh-cn.xlsx', await readTemplate('zh-CN'));
    const { options, window: editor } = await createdBy(hub, page, '#editFile');
    const token = options.label.slice('rack-editor-'.length);
    assert.match(token, uuid);
    assert.equal(options.title, '编辑设备清单');
    assert.deepEqual([options.width, options.height, options.resizable, options.center], [960, 640, true, true]);
    assert.doesNotMatch(options.url, /mode=new/);
    await editor.waitForSelector('.editor-grid');
    assert.equal(hub.titles.get(options.label), '编辑设备清单');
    assert.equal(hub.listenerCount('main', 'rack-editor-ready'), 1);
    assert.equal(hub.listenerCount('main', 'rack-editor-apply'), 1);

    // An apply with another token is ignored by this exchange.
    const results = () => hub.emitted.filter((e) => e.event === 'rack-editor-result');
    hub.emit('rack-editor-apply', { token: '00000000-0000-4000-8000-000000000000', table: { sourceSheetName: 'x', headers: [], rows: [] } });
    await page.waitForTimeout(300);
    assert.equal(results().length, 0);

    await editor.fill(cell(0, 1), 'Edited-1');
    await editor.click('#applySheet');
    assert.deepEqual(await settledMessage(editor), { text: '已更新主窗口机柜图：14 台设备、8 个机柜。', error: false });
    const [result] = results();
    assert.equal(result.target, options.label);
    assert.deepEqual(Object.keys(result.payload), ['token', 'ok', 'devices', 'racks', 'settings']);
    assert.equal(result.payload.settings.language, 'zh-CN');
    assert.equal(await headline(page), '已根据编辑后的清单更新预览图');
    const titles = await page.$$eval('#previewContent .device-segment', (s) => s.map((el) => el.title));
    assert.ok(titles.some((title) => title.startsWith('Edited-1 · ')));

    // Saving: the dialog offers the edited name with the Excel filter, save_export gets the bytes.
    hub.dialogAnswer = '/data/lists/example-zh-cn_已编辑.xlsx';
    await editor.click('#saveSheet');
    assert.deepEqual(await settledMessage(editor), { text: '清单已保存：/data/lists/example-zh-cn_已编辑.xlsx', error: false });
    assert.deepEqual(hub.dialogs.at(-1), { defaultPath: 'example-zh-cn_已编辑.xlsx', filters: [{ name: 'Excel 文件', extensions: ['xlsx'] }] });
    const saved = hub.commands.at(-1);
    assert.equal(saved.cmd, 'save_export');
    assert.equal(saved.args.path, '/data/lists/example-zh-cn_已编辑.xlsx');
    assert.equal(saved.args.language, 'zh-CN');
    assert.equal(saved.args.bytes.subarray(0, 2).toString('latin1'), 'PK');

    await editor.fill(cell(1, 1), 'Edited-2');
    hub.dialogAnswer = null;
    await editor.click('#saveSheet');
    assert.deepEqual(await settledMessage(editor), { text: '已取消保存。', error: false });
    hub.dialogAnswer = '/data/b.xlsx';
    await editor.click('#saveSheet');
    assert.equal((await settledMessage(editor)).text, '清单已保存：/data/b.xlsx; 编辑内容尚未应用到机柜图。');

    // A reloaded editor is initialised again with the table read at opening.
    await editor.reload();
    await editor.waitForSelector('.editor-grid');
    assert.equal(await editor.inputValue(cell(0, 1)), '设备1');
    assert.deepEqual(hub.errors, []);
    await hub.context.close();
  });

  test('a new list in English, and the failures of window creation', async () => {
    const { hub, page } = await startMain();
    await switchLanguage(page, 'en');
    const { options, window: editor } = await createdBy(hub, page, '#newFile');
    assert.equal(options.title, 'New Equipment List');
    assert.match(options.url, /&language=en&owner=[0-9a-f-]{36}&mode=new$/);
    await editor.waitForSelector('.editor-grid');
    for (const [column, value] of ['Server', 'S1', 'R1', '1', '2'].entries()) await editor.fill(cell(0, column), value);
    await editor.click('#applySheet');
    assert.equal((await settledMessage(editor)).text, 'Main diagram updated: 1 devices, 1 racks.');
    assert.equal(await page.textContent('#fileSummary strong'), 'New Equipment List.xlsx');
    assert.equal(await headline(page), 'Preview generated from the new equipment list');

    hub.failCreate = 'window label already in use';
    await page.click('#previewViewport');
    await waitFor(() => hub.created.length === 2);
    await page.waitForFunction(() => document.querySelector('#statusContent strong')?.textContent.startsWith('Could not open preview'));
    assert.equal(await headline(page), 'Could not open preview: window label already in use');
    assert.equal(hub.listenerCount('main', 'rack-preview-ready'), 0);

    hub.failCreate = 'not allowed';
    await page.click('#editFile');
    await page.waitForFunction(() => document.querySelector('#statusContent strong')?.textContent.startsWith('Could not open editor'));
    assert.equal(await headline(page), 'Could not open editor: not allowed');
    // Only the first editor's two listeners remain.
    assert.equal(hub.listenerCount('main', 'rack-editor-ready'), 1);
    assert.equal(hub.listenerCount('main', 'rack-editor-apply'), 1);
    await hub.context.close();
  });

  test('large payloads cross the host deflated and arrive whole and in order', async () => {
    const { hub, page } = await startMain({ screen: { width: 1440, height: 900 } });
    await importInto(page, 'big.xlsx', await deviceList(manyDevices(10000)));
    const { window: preview } = await createdBy(hub, page, '#previewViewport');
    await preview.waitForFunction(() => document.querySelectorAll('#popupContent .rack-card').length === 250);
    const sent = hub.emitted.find((e) => e.event === 'rack-preview-data');
    assert.deepEqual(Object.keys(sent.payload), ['__velmoraDeflated']);
    const fragment = await preview.evaluate(() => document.getElementById('popupContent').innerHTML.length);
    assert.ok(sent.payload.__velmoraDeflated.length < fragment / 5);
    // The same markup as the main window's (the preview scales its own copy).
    const mainMarkup = await page.evaluate(() => document.getElementById('previewContent').innerHTML);
    assert.equal(await preview.evaluate(() => document.getElementById('popupContent').innerHTML), mainMarkup);

    // Two broadcasts in a row, each with the whole fragment: the later language stays.
    await switchLanguage(page, 'en');
    await switchLanguage(page, 'zh-TW');
    await preview.waitForFunction(() => document.documentElement.lang === 'zh-TW' && document.querySelector('.preview-toolbar'));
    await preview.waitForTimeout(300);
    assert.equal(await preview.evaluate(() => document.documentElement.lang), 'zh-TW');

    // The editor's table (the init) and the edited table (the apply) cross deflated too.
    const { window: editor } = await createdBy(hub, page, '#editFile');
    await editor.waitForSelector(cell(0, 0));
    assert.deepEqual(Object.keys(hub.emitted.find((e) => e.event === 'rack-editor-init').payload), ['__velmoraDeflated']);
    await editor.fill(cell(0, 1), '改名设备');
    await editor.click('#applySheet');
    await waitFor(() => hub.emitted.some((e) => e.event === 'rack-editor-result'), 60000);
    assert.deepEqual(Object.keys(hub.emitted.find((e) => e.event === 'rack-editor-apply').payload), ['__velmoraDeflated']);
    await page.waitForFunction(() => document.getElementById('previewContent')?.innerHTML.includes('改名设备'));
    assert.deepEqual(hub.errors, []);
    await hub.context.close();
  });

  test('a deflated message that would restore past the size limit is refused; later ones arrive', async () => {
    const { hub, page } = await startMain();
    await importInto(page, 'template.xlsx', await readTemplate('zh-CN'));
    const { window: preview } = await createdBy(hub, page, '#previewViewport');
    await preview.waitForFunction(() => document.querySelectorAll('#popupContent .rack-card').length === 8);
    const logged = [];
    preview.on('console', (m) => logged.push(`${m.type()}: ${m.text()}`));
    const sent = hub.emitted.find((e) => e.event === 'rack-preview-data');

    // The fragment with a marker and 300 MiB of spaces, in about 300 kB of deflated data:
    // valid, so only its size keeps it out.
    const later = structuredClone(sent.payload);
    const key = Object.keys(later).find((k) => typeof later[k] === 'string' && later[k].includes('rack-card'));
    const [head, tail] = JSON.stringify({ ...later, [key]: `${later[key]}<div id="tooLarge"></div>\u0000` }).split('\\u0000');
    const deflate = createDeflateRaw();
    const chunks = [];
    deflate.on('data', (c) => chunks.push(c));
    const write = async (bytes) => deflate.write(bytes) || once(deflate, 'drain');
    await write(Buffer.from(head));
    const spaces = Buffer.alloc(1 << 20, 0x20);
    for (let i = 0; i < 300; i++) await write(spaces);
    await write(Buffer.from(tail));
    deflate.end();
    await once(deflate, 'end');
    hub.emit(sent.event, { __velmoraDeflated: Buffer.concat(chunks).toString('base64') }, sent.target);

    // The next message on the same channel, deflated as the pages deflate, still arrives.
    later[key] += '<div id="afterRefused"></div>';
    hub.emit(sent.event, { __velmoraDeflated: deflateRawSync(JSON.stringify(later)).toString('base64') }, sent.target);
    await preview.waitForSelector('#afterRefused', { state: 'attached', timeout: 60000 });
    assert.equal(await preview.evaluate(() => document.getElementById('tooLarge')), null);
    assert.equal(await preview.evaluate(() => document.querySelectorAll('#popupContent .rack-card').length), 8);
    assert.ok(logged.some((line) => /^error: .*could not be restored: RangeError: .*more than 268435456 bytes/.test(line)), logged.join('\n'));
    assert.deepEqual(hub.errors, []);
    await hub.context.close();
  });

  test('an editor whose table cannot be read shows only the reason', async () => {
    const { hub, page } = await startMain();
    await importInto(page, 'broken.xlsx', Buffer.from('PK\u0003\u0004 not a workbook'));
    const { window: editor } = await createdBy(hub, page, '#editFile');
    await editor.waitForSelector('.editor-message.error');
    const init = hub.emitted.find((e) => e.event === 'rack-editor-init');
    assert.deepEqual(Object.keys(init.payload), ['token', 'error']);
    assert.equal(await editor.textContent('.editor-message'), init.payload.error);
    assert.equal(await editor.locator('button').count(), 0);
    await hub.context.close();
  });
});
