// The secondary windows as the browser edition runs them: real pop-ups talking to the
// main window over BroadcastChannel. The enlarged preview (fit and actual size, language
// broadcasts), the table editor (editing, paging, row limits, saving, applying) and the
// main window's side (file identity checks, new lists, refused pop-ups, window sizes).
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { browser, server, useServerAndBrowser } from './harness.mjs';
import { deviceList, manyDevices, openMain, readTemplate } from './mainwindow-support.mjs';
import {
  editorMessage,
  headline,
  importList,
  openEditor,
  pagerText,
  popupFrom,
  settledMessage,
  switchLanguage,
} from './windows-support.mjs';

useServerAndBrowser();

/** A main window holding the Simplified Chinese template (14 devices in 8 racks). */
async function mainWithTemplate(options = {}) {
  const main = await openMain(browser, server.url, options);
  const name = options.fileName ?? 'example-zh-cn.xlsx';
  await importList(main.page, name, await readTemplate('zh-CN'));
  assert.equal(await main.page.locator('#previewContent .rack-card').count(), 8);
  return main;
}

const cell = (row, column) => `textarea[data-row="${row}"][data-column="${column}"]`;

describe('enlarged preview', () => {
  test('shows the diagram of the moment of opening and follows language broadcasts of its own main window only', async () => {
    const { page, context, errors } = await mainWithTemplate();
    const preview = await popupFrom(page, '#previewViewport');
    await preview.waitForSelector('#popupContent .rack-card');
    assert.match(preview.url(), /preview\.html\?token=[0-9a-f-]{36}&language=zh-CN&owner=[0-9a-f-]{36}$/);
    assert.equal(await preview.title(), '机柜图放大预览');
    assert.equal(await preview.locator('#popupContent .rack-card').count(), 8);
    assert.equal(await preview.textContent('#popupContent .preview-toolbar span'), '8 个机柜 · 14 台设备');
    // Device details are the fragment's own tooltips.
    const hover = await preview.getAttribute('#popupContent .device-segment', 'title');
    assert.match(hover, / · U\d+–U\d+/);

    // A broadcast from another main window is ignored.
    const owner = new URL(preview.url()).searchParams.get('owner');
    await page.evaluate((own) => {
      const channel = new BroadcastChannel(`rack-language-${own}`);
      channel.postMessage({ owner: 'ffffffff-ffff-4fff-bfff-ffffffffffff', language: 'en', html: '' });
      channel.close();
    }, owner);
    await preview.waitForTimeout(300);
    assert.equal(await preview.textContent('h1'), '机柜图放大预览');
    assert.equal(await preview.locator('#popupContent .rack-card').count(), 8);

    await switchLanguage(page, 'en');
    await preview.waitForFunction(() => document.documentElement.lang === 'en');
    assert.equal(await preview.title(), 'Enlarged rack diagram');
    assert.equal(await preview.textContent('#fitView'), 'Fit window');
    assert.equal(await preview.getAttribute('.preview-window-actions', 'aria-label'), 'Preview zoom');
    assert.equal(await preview.textContent('#popupContent .preview-toolbar span'), '8 racks · 14 devices');

    // Without a diagram the broadcast empties the content area.
    await page.click('#removeFile');
    await switchLanguage(page, 'zh-TW');
    await preview.waitForFunction(() => document.documentElement.lang === 'zh-TW');
    assert.equal(await preview.innerHTML('#popupContent'), '');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a second preview also reaches the first one only through its own channel', async () => {
    const { page, context } = await mainWithTemplate();
    const first = await popupFrom(page, '#previewViewport');
    await first.waitForSelector('#popupContent .rack-card');
    const second = await popupFrom(page, '#previewViewport');
    await second.waitForSelector('#popupContent .rack-card');
    assert.notEqual(new URL(first.url()).searchParams.get('token'), new URL(second.url()).searchParams.get('token'));
    // A reloaded preview gets no second answer once its channel has been closed.
    await first.waitForTimeout(1200);
    await first.reload();
    await first.waitForFunction(() => document.getElementById('popupContent').textContent === '正在加载预览图…');
    await first.waitForTimeout(400);
    assert.equal(await first.textContent('#popupContent'), '正在加载预览图…');
    await context.close();
  });

  test('the diagram and its texts come from the main window; the window starts a core only to translate for itself', async () => {
    const { page, context, errors } = await mainWithTemplate();
    await switchLanguage(page, 'en');
    const preview = await popupFrom(page, '#previewViewport');
    await preview.waitForSelector('#popupContent .rack-card');
    const coreFetched = () => preview.evaluate(() => performance.getEntriesByType('resource').some((e) => e.name.endsWith('.wasm')));
    assert.equal(await preview.textContent('h1'), 'Enlarged rack diagram');
    assert.equal(await coreFetched(), false);

    // Reloaded once its main window no longer answers, the window says it is still loading,
    // in the language of its address, with its own core.
    await preview.waitForTimeout(1200);
    await preview.reload();
    await preview.waitForFunction(() => document.documentElement.lang === 'en', null, { timeout: 30000 });
    assert.equal(await preview.textContent('#popupContent'), 'Loading preview…');
    assert.equal(await preview.title(), 'Enlarged rack diagram');
    assert.equal(await coreFetched(), true);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('fit mode shrinks the diagram into the viewport; actual size scrolls; the buttons say which is on', async () => {
    const { page, context } = await mainWithTemplate();
    const preview = await popupFrom(page, '#previewViewport');
    await preview.setViewportSize({ width: 700, height: 520 });
    await preview.waitForSelector('#popupContent .rack-card');
    const measure = () =>
      preview.evaluate(() => {
        const viewport = document.getElementById('popupViewport');
        const stage = document.getElementById('popupStage');
        const content = document.getElementById('popupContent');
        const rect = content.getBoundingClientRect();
        return {
          natural: [content.scrollWidth, content.scrollHeight],
          shown: [rect.width, rect.height],
          stage: [stage.offsetWidth, stage.offsetHeight],
          viewport: [viewport.clientWidth, viewport.clientHeight],
          scroll: [viewport.scrollWidth > viewport.clientWidth, viewport.scrollLeft, viewport.scrollTop],
          pressed: [document.getElementById('fitView').ariaPressed, document.getElementById('actualView').ariaPressed],
        };
      });
    // The fit follows the viewport's new size from its size observer, a frame or more later.
    await preview.waitForFunction(() => {
      const content = document.getElementById('popupContent');
      const viewport = document.getElementById('popupViewport');
      return content.style.transform !== '' && content.getBoundingClientRect().height <= viewport.clientHeight + 0.5;
    });
    let m = await measure();
    assert.deepEqual(m.pressed, ['true', 'false']);
    assert.ok(m.shown[0] <= m.viewport[0] + 0.5 && m.shown[1] <= m.viewport[1] + 0.5, JSON.stringify(m));
    assert.ok(m.shown[0] < m.natural[0], 'the diagram is shrunk');
    assert.deepEqual(m.stage, [Math.ceil(m.shown[0] - 0.01), Math.ceil(m.shown[1] - 0.01)]);
    assert.equal(m.scroll[0], false);

    await preview.click('#actualView');
    m = await measure();
    assert.deepEqual(m.pressed, ['false', 'true']);
    assert.deepEqual(m.shown, m.natural);
    assert.deepEqual(m.stage, m.natural);
    assert.equal(m.scroll[0], true, 'the viewport scrolls at actual size');

    // Resizing in actual size keeps the natural size; switching back returns to the corner.
    await preview.$eval('#popupViewport', (v) => v.scrollTo(120, 90));
    await preview.setViewportSize({ width: 640, height: 480 });
    await preview.waitForTimeout(100);
    assert.deepEqual((await measure()).stage, m.natural);
    await preview.click('#fitView');
    m = await measure();
    assert.deepEqual(m.scroll.slice(1), [0, 0]);
    assert.deepEqual(m.pressed, ['true', 'false']);

    // Resizing in fit mode rescales at once.
    const before = m.shown[0];
    await preview.setViewportSize({ width: 1000, height: 760 });
    await preview.waitForFunction((w) => document.getElementById('popupContent').getBoundingClientRect().width > w + 1, before);
    await context.close();
  });

  test('device labels are laid out wherever the fit leaves them a pixel high, and left out below', async () => {
    // Per window: the fit's scale and how many of the device labels are laid out (of all).
    const labels = (page, id) =>
      page.evaluate((contentId) => {
        const content = document.getElementById(contentId);
        const all = content.querySelectorAll('.device-label');
        const laidOut = [...all].filter((label) => label.getClientRects().length > 0).length;
        return { scale: Number(content.style.transform.match(/scale\((.*)\)/)?.[1]), laidOut, all: all.length };
      }, id);
    const fitted = (page, id) => page.waitForFunction((contentId) => document.getElementById(contentId)?.style.transform, id);

    const { page, context } = await mainWithTemplate();
    await fitted(page, 'previewContent');
    let shown = await labels(page, 'previewContent');
    assert.ok(shown.scale * 8 >= 1 && shown.laidOut === shown.all && shown.all === 14, JSON.stringify(shown));

    // 50 racks: under a pixel in the main window's panel and in a small enlarged window;
    // at actual size every label is laid out again, and the texts stay in the document.
    await importList(page, 'fifty.xlsx', await deviceList(manyDevices(2000)));
    await page.waitForFunction(() => document.getElementById('previewCount').textContent === '50 个机柜');
    await fitted(page, 'previewContent');
    shown = await labels(page, 'previewContent');
    assert.ok(shown.scale * 8 < 1 && shown.laidOut === 0 && shown.all === 2000, JSON.stringify(shown));
    assert.ok((await page.textContent('#previewContent')).includes('设备2000'));
    const preview = await popupFrom(page, '#previewViewport');
    await preview.setViewportSize({ width: 480, height: 360 });
    await preview.waitForSelector('#popupContent .rack-card');
    await preview.waitForFunction(() => Number(document.getElementById('popupContent').style.transform.slice(6, -1)) < 0.1);
    shown = await labels(preview, 'popupContent');
    assert.ok(shown.laidOut === 0 && shown.all === 2000, JSON.stringify(shown));
    await preview.click('#actualView');
    await preview.waitForFunction(() => document.getElementById('popupContent').style.transform === 'scale(1)');
    shown = await labels(preview, 'popupContent');
    assert.deepEqual([shown.laidOut, shown.all], [2000, 2000]);
    await context.close();
  });

  test('a diagram smaller than the viewport is never enlarged', async () => {
    const { page, context } = await openMain(browser, server.url);
    await importList(page, 'one.xlsx', await deviceList([['服务器', 'A', 'R1', 1, 2]]));
    const preview = await popupFrom(page, '#previewViewport');
    await preview.waitForSelector('#popupContent .rack-card');
    await preview.waitForFunction(() => document.getElementById('popupContent').style.transform !== '');
    assert.equal(await preview.$eval('#popupContent', (c) => c.style.transform), 'scale(1)');
    await context.close();
  });
});

describe('table editor', () => {
  test('edits a cell, pages at 50 rows, deletes rows and applies the table to the main window', async () => {
    const { page, context, errors } = await mainWithTemplate();
    const editor = await openEditor(page);
    editor.on('pageerror', (e) => errors.push(e.message));
    assert.match(editor.url(), /editor\.html\?token=[0-9a-f-]{36}&language=zh-CN&owner=[0-9a-f-]{36}$/);
    assert.equal(await editor.title(), '编辑设备清单');
    assert.deepEqual(
      await editor.$$eval('.editor-meta span', (spans) => spans.map((s) => s.textContent)),
      ['文件example-zh-cn.xlsx', '原工作表设备列表', '设备行14', '保存后的工作表名称为“设备列表”'],
    );
    assert.deepEqual(
      await editor.$$eval('.editor-grid thead th', (cells) => cells.slice(0, 7).map((c) => [c.className, c.textContent])),
      [
        ['row-number', '行号'],
        ['required-header', '设备类型 *'],
        ['required-header', '设备名称 *'],
        ['required-header', '机柜名称 *'],
        ['u-column required-header', '开始U位 *'],
        ['u-column required-header', '结束U位 *'],
        ['', '型号'],
      ],
    );
    assert.equal(await pagerText(editor), '第 1 / 1 页');

    // Typing stores the text as typed; the page is not rebuilt, so the caret stays.
    await editor.click(cell(0, 1));
    await editor.keyboard.press('End');
    await editor.keyboard.type(' <A&B>');
    assert.equal(await editor.evaluate(() => document.activeElement.dataset.row), '0');
    assert.deepEqual(await editorMessage(editor), { text: '编辑内容尚未应用到机柜图。', error: false });

    // Rows 15 to 50: one page; the 51st row opens page 2 of 2 with its first cell focused.
    for (let i = 0; i < 36; i++) await editor.click('#addRow');
    assert.equal(await pagerText(editor), '第 1 / 1 页');
    assert.equal(await editor.isDisabled('#nextPage'), true);
    await editor.click('#addRow');
    assert.equal(await pagerText(editor), '第 2 / 2 页');
    assert.deepEqual(await editor.evaluate(() => [document.activeElement.dataset.row, document.activeElement.dataset.column]), ['50', '0']);
    assert.equal(await editor.textContent('tbody td.row-number'), '51');
    assert.equal((await editorMessage(editor)).text, '逐行修改设备资料后，点击“应用到机柜图”；另存会生成新的清单文件。');
    assert.equal(await editor.isDisabled('#previousPage'), false);
    assert.equal(await editor.isDisabled('#nextPage'), true);
    // Deleting the only row of the last page shows the previous page.
    await editor.click('.delete-row[data-delete="50"]');
    assert.equal(await pagerText(editor), '第 1 / 1 页');
    assert.equal(await editor.textContent('.editor-meta span:nth-child(3)'), '设备行50');
    // Delete the template's last device (row 14); blank rows are skipped when written.
    assert.equal(await editor.getAttribute('.delete-row[data-delete="13"]', 'aria-label'), '删除第 14 行');
    await editor.click('.delete-row[data-delete="13"]');

    await editor.click('#applySheet');
    assert.deepEqual(await settledMessage(editor), { text: '已更新主窗口机柜图：13 台设备、7 个机柜。', error: false });
    assert.equal(await headline(page), '已根据编辑后的清单更新预览图');
    assert.match(await page.textContent('#fileSummary small'), /· 13 台设备 · 已编辑$/);
    assert.equal(await page.textContent('#previewCount'), '7 个机柜');
    const titles = await page.$$eval('#previewContent .device-segment', (s) => s.map((el) => el.title));
    assert.ok(titles.some((title) => title.startsWith('设备1 <A&B> · ')), titles.join('\n'));
    // The cell kept its text exactly, markup characters included.
    assert.equal(await editor.inputValue(cell(0, 1)), '设备1 <A&B>');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('saving offers the edited-name rule as a download and reports unapplied edits', async () => {
    const cases = [
      { language: 'en', file: 'devices.xlsx', offered: 'devices_edited.xlsx', saved: 'Downloaded devices_edited.xlsx' },
      { language: 'zh-CN', file: '机房.XLSX', offered: '机房_已编辑.xlsx', saved: '已下载 机房_已编辑.xlsx' },
      { language: 'zh-TW', file: '机房.XLSX', offered: '机房_已編輯.xlsx', saved: '已下載 机房_已編輯.xlsx' },
    ];
    for (const c of cases) {
      const { page, context } = await mainWithTemplate({ fileName: c.file, storage: JSON.stringify({ language: c.language }) });
      const editor = await openEditor(page);
      const [clean] = await Promise.all([editor.waitForEvent('download'), editor.click('#saveSheet')]);
      assert.equal(clean.suggestedFilename(), c.offered);
      assert.deepEqual(await settledMessage(editor), { text: c.saved, error: false });

      await editor.fill(cell(1, 6), 'SN-1');
      const [dirty] = await Promise.all([editor.waitForEvent('download'), editor.click('#saveSheet')]);
      assert.equal(dirty.suggestedFilename(), c.offered);
      const notice = { en: 'Edits have not been applied to the diagram.', 'zh-CN': '编辑内容尚未应用到机柜图。', 'zh-TW': '編輯內容尚未套用到機櫃圖。' }[c.language];
      const { text } = await settledMessage(editor);
      assert.ok(text.startsWith(`${c.saved}; `), text);
      assert.equal(text, `${c.saved}; ${notice}`);
      await context.close();
    }
  });

  test('an invalid table is refused when saving and when applying, and nothing changes in the main window', async () => {
    const { page, context } = await mainWithTemplate();
    const editor = await openEditor(page);
    await editor.fill(cell(0, 3), '99');
    await editor.click('#saveSheet');
    const saved = await settledMessage(editor);
    assert.equal(saved.error, true);
    assert.match(saved.text, /第 2 行/);
    await editor.click('#applySheet');
    const applied = await settledMessage(editor);
    assert.equal(applied.error, true);
    assert.equal(applied.text, saved.text);
    assert.equal(await headline(page), '导入成功，可以生成机柜图');
    assert.doesNotMatch(await page.textContent('#fileSummary small'), /已编辑/);
    await context.close();
  });

  test('deleting every row leaves page 1 of 1, and applying reports an empty list', async () => {
    const { page, context } = await openMain(browser, server.url);
    await importList(page, 'two.xlsx', await deviceList([['服务器', 'A', 'R1', 1, 2], ['服务器', 'B', 'R1', 3, 4]]));
    const editor = await openEditor(page);
    await editor.click('.delete-row[data-delete="0"]');
    await editor.click('.delete-row[data-delete="0"]');
    assert.equal(await pagerText(editor), '第 1 / 1 页');
    assert.equal(await editor.locator('tbody tr').count(), 0);
    await editor.click('#applySheet');
    const { text, error } = await settledMessage(editor);
    assert.equal(error, true);
    assert.ok(text.length > 0);
    assert.equal(await headline(page), '导入成功，可以生成机柜图');
    await context.close();
  });

  test('an apply is refused once the main window imported another file, even the same file again', async () => {
    const { page, context } = await mainWithTemplate();
    const editor = await openEditor(page);
    await editor.fill(cell(0, 1), 'changed');
    await importList(page, 'example-zh-cn.xlsx', await readTemplate('zh-CN'));
    await editor.click('#applySheet');
    assert.deepEqual(await settledMessage(editor), { text: '主窗口已导入其他文件，请重新打开编辑窗口。', error: true });
    // The table and its unapplied state stay.
    assert.equal(await editor.inputValue(cell(0, 1)), 'changed');
    const titles = await page.$$eval('#previewContent .device-segment', (s) => s.map((el) => el.title));
    assert.ok(!titles.some((title) => title.startsWith('changed')));

    // After the file is removed, the same holds.
    const second = await openEditor(page);
    await page.click('#removeFile');
    await second.click('#applySheet');
    assert.equal((await settledMessage(second)).text, '主窗口已导入其他文件，请重新打开编辑窗口。');
    await context.close();
  });

  test('a new list: blank table, first apply makes the file, later applies replace its bytes, other editors are refused', async () => {
    const { page, context } = await mainWithTemplate();
    const older = await openEditor(page);
    const editor = await openEditor(page, '#newFile');
    assert.match(editor.url(), /&mode=new$/);
    assert.equal(await editor.title(), '新建设备清单');
    assert.deepEqual(await editor.evaluate(() => [document.activeElement.dataset.row, document.activeElement.dataset.column]), ['0', '0']);
    assert.equal(await editor.textContent('.editor-meta span:first-child'), '文件新建设备清单.xlsx');
    for (const [column, value] of ['服务器', 'N1', 'R9', '3', '4'].entries()) await editor.fill(cell(0, column), value);

    const [download] = await Promise.all([editor.waitForEvent('download'), editor.click('#saveSheet')]);
    assert.equal(download.suggestedFilename(), '新建设备清单.xlsx');
    await settledMessage(editor);

    await editor.click('#applySheet');
    assert.deepEqual(await settledMessage(editor), { text: '已更新主窗口机柜图：1 台设备、1 个机柜。', error: false });
    assert.equal(await headline(page), '已根据新建清单生成预览图');
    assert.equal(await page.textContent('#fileSummary strong'), '新建设备清单.xlsx');

    await editor.click('#addRow');
    for (const [column, value] of ['服务器', 'N2', 'R9', '7', '7'].entries()) await editor.fill(cell(1, column), value);
    await editor.click('#applySheet');
    assert.equal((await settledMessage(editor)).text, '已更新主窗口机柜图：2 台设备、1 个机柜。');
    assert.equal(await page.textContent('#fileSummary strong'), '新建设备清单.xlsx');
    assert.match(await page.textContent('#fileSummary small'), /· 2 台设备 · 已编辑$/);

    // The editor opened on the template before the new file was made is refused now.
    await older.click('#applySheet');
    assert.equal((await settledMessage(older)).text, '主窗口已导入其他文件，请重新打开编辑窗口。');
    await context.close();
  });

  test('a new list opened with no file held is refused after an import meanwhile', async () => {
    const { page, context } = await openMain(browser, server.url, { storage: JSON.stringify({ language: 'en' }) });
    const editor = await openEditor(page, '#newFile');
    assert.equal(await editor.title(), 'New Equipment List');
    assert.equal(await editor.textContent('.editor-meta span:first-child'), 'FileNew Equipment List.xlsx');
    await importList(page, 'example-zh-cn.xlsx', await readTemplate('zh-CN'));
    await editor.click('#applySheet');
    assert.deepEqual(await settledMessage(editor), { text: 'The main window imported another file. Reopen the editor.', error: true });
    await context.close();
  });

  test('a new list stays refused after an import and a removal, and a second new list after the first one\'s file is removed', async () => {
    const { page, context } = await openMain(browser, server.url);
    const fillDevice = async (editor) => {
      for (const [column, value] of ['服务器', 'N1', 'R9', '3', '4'].entries()) await editor.fill(cell(0, column), value);
    };
    // No file, then an import and a removal: no file again, but not the same moment.
    const editor = await openEditor(page, '#newFile');
    await fillDevice(editor);
    await importList(page, 'example-zh-cn.xlsx', await readTemplate('zh-CN'));
    await page.click('#removeFile');
    await editor.click('#applySheet');
    assert.deepEqual(await settledMessage(editor), { text: '主窗口已导入其他文件，请重新打开编辑窗口。', error: true });
    assert.equal(await page.isHidden('#fileSummary'), true);

    // Two new lists: the first one's file is made and removed; the second is refused.
    const first = await openEditor(page, '#newFile');
    const second = await openEditor(page, '#newFile');
    await fillDevice(first);
    await fillDevice(second);
    await first.click('#applySheet');
    assert.equal((await settledMessage(first)).error, false);
    await page.click('#removeFile');
    await second.click('#applySheet');
    assert.deepEqual(await settledMessage(second), { text: '主窗口已导入其他文件，请重新打开编辑窗口。', error: true });
    assert.equal(await page.isHidden('#fileSummary'), true);
    await context.close();
  });

  test('edits typed while an apply waits stay unapplied after its answer', async () => {
    const { page, context } = await mainWithTemplate();
    const editor = await openEditor(page);
    await editor.fill(cell(0, 1), 'sent');
    // The apply sends the table at once; the next edit lands before the answer.
    await editor.evaluate(() => {
      document.getElementById('applySheet').click();
      const late = document.querySelector('textarea[data-row="0"][data-column="1"]');
      late.value = 'typed later';
      late.dispatchEvent(new Event('input', { bubbles: true }));
    });
    const message = await settledMessage(editor);
    assert.deepEqual(message, { text: '已更新主窗口机柜图：14 台设备、8 个机柜。; 编辑内容尚未应用到机柜图。', error: false });
    assert.equal(await editor.inputValue(cell(0, 1)), 'typed later');
    const titles = await page.$$eval('#previewContent .device-segment', (s) => s.map((el) => el.title));
    assert.ok(titles.some((title) => title.startsWith('sent ·')));
    assert.ok(!titles.some((title) => title.startsWith('typed later')));
    // A language switch still shows the notice; a second apply carries the edit and clears it.
    await editor.click('#applySheet');
    assert.deepEqual(await settledMessage(editor), { text: '已更新主窗口机柜图：14 台设备、8 个机柜。', error: false });
    await switchLanguage(page, 'en');
    await editor.waitForFunction(() => document.documentElement.lang === 'en');
    assert.notEqual((await editorMessage(editor)).text, 'Edits have not been applied to the diagram.');
    await context.close();
  });

  test('follows the language of its main window and keeps the unapplied notice', async () => {
    const { page, context } = await mainWithTemplate();
    const editor = await openEditor(page);
    await editor.fill(cell(2, 1), 'x');
    await switchLanguage(page, 'en');
    await editor.waitForFunction(() => document.documentElement.lang === 'en');
    assert.equal(await editor.title(), 'Edit equipment list');
    assert.equal(await editor.textContent('#applySheet'), 'Apply to diagram');
    assert.equal(await editor.textContent('.editor-eyebrow'), 'ORVANTE · SHEET EDITOR');
    assert.equal(await editor.textContent('.editor-meta span:last-child'), 'Saved worksheet: Device List');
    assert.deepEqual(await editorMessage(editor), { text: 'Edits have not been applied to the diagram.', error: false });
    // The table is as edited; the headers stay as read.
    assert.equal(await editor.inputValue(cell(2, 1)), 'x');
    assert.equal(await editor.textContent('.editor-grid thead th:nth-child(2)'), '设备类型 *');
    await context.close();
  });

  test('a table of 10,000 rows refuses another row', async () => {
    const { page, context } = await openMain(browser, server.url);
    assert.equal(await importList(page, 'big.xlsx', await deviceList(manyDevices(10000))), '导入成功，可以生成机柜图');
    const editor = await openEditor(page);
    assert.equal(await pagerText(editor), '第 1 / 200 页');
    await editor.click('#addRow');
    assert.deepEqual(await editorMessage(editor), { text: '最多支持 10000 行设备。', error: true });
    assert.equal(await editor.textContent('.editor-meta span:nth-child(3)'), '设备行10000');
    assert.equal(await pagerText(editor), '第 1 / 200 页');
    await editor.click('#nextPage');
    assert.equal(await pagerText(editor), '第 2 / 200 页');
    assert.equal(await editor.textContent('tbody td.row-number'), '51');
    await context.close();
  });

  test('an unreadable held workbook opens the editor on the reading failure alone', async () => {
    const { page, context } = await openMain(browser, server.url);
    await importList(page, 'broken.xlsx', Buffer.from('PK\u0003\u0004 not a workbook'));
    await page.waitForSelector('#editFile');
    const editor = await popupFrom(page, '#editFile');
    await editor.waitForSelector('.editor-message.error');
    assert.equal(await editor.locator('.editor-grid, button').count(), 0);
    assert.ok((await editor.textContent('.editor-message')).length > 0);
    await context.close();
  });
});

describe('links, pop-ups and window sizes', () => {
  test('malformed or missing tokens show the invalid-link texts and send nothing', async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const cases = [
      ['editor.html?token=not-a-token&language=en', '#editorApp', 'Invalid editor link. Reopen from the main window.'],
      ['editor.html?language=zh-CN', '#editorApp', '编辑链接无效，请从主窗口重新打开。'],
      ['preview.html?token=zzzzzzzz-zzzz-4zzz-8zzz-zzzzzzzzzzzz&language=zh-TW', '#popupContent', '預覽連結無效，請從主介面重新開啟。'],
      ['preview.html?token=ABCDEF12-3456-4789-8ABC-DEF123456789x&language=en', '#popupContent', 'Invalid preview link. Reopen from the main window.'],
    ];
    for (const [address, selector, text] of cases) {
      await page.goto(server.url + address);
      await page.waitForFunction(([s, x]) => document.querySelector(s)?.textContent === x, [selector, text]);
    }
    // An upper-case token is accepted.
    await page.goto(server.url + 'preview.html?token=ABCDEF12-3456-4789-8ABC-DEF123456789&language=en');
    await page.waitForFunction(() => document.getElementById('popupContent').textContent === 'Loading preview…');
    await context.close();
  });

  test('refused pop-ups are reported in the status panel', async () => {
    const { page, context } = await mainWithTemplate();
    await page.evaluate(() => {
      window.open = () => null;
    });
    await page.click('#previewViewport');
    assert.equal(await headline(page), '无法打开预览窗口：浏览器阻止了弹出窗口，请允许本站打开弹窗');
    await page.click('#newFile');
    assert.equal(await headline(page), '浏览器阻止了编辑窗口，请允许本站打开弹窗。');
    await context.close();
  });

  test('pop-ups are sized to the available screen', async () => {
    const cases = [
      { screen: { width: 1000, height: 700 }, preview: 'popup,width=960,height=640', editor: 'popup,width=960,height=640' },
      { screen: { width: 1920, height: 1080 }, preview: 'popup,width=1100,height=800', editor: 'popup,width=1240,height=780' },
      // Never below 260 after the margin, and never beyond the screen.
      { screen: { width: 250, height: 300 }, preview: 'popup,width=250,height=260', editor: 'popup,width=250,height=260' },
    ];
    for (const c of cases) {
      const context = await browser.newContext({ screen: c.screen, viewport: { width: 900, height: 600 } });
      const page = await context.newPage();
      await page.goto(server.url + 'index.html');
      await page.waitForSelector('#statusContent');
      await page.setInputFiles('#fileInput', { name: 'a.xlsx', mimeType: 'application/octet-stream', buffer: await readTemplate('zh-CN') });
      await page.waitForSelector('#previewViewport');
      await page.evaluate(() => {
        window.__opened = [];
        window.open = (...args) => {
          window.__opened.push(args);
          return null;
        };
      });
      await page.click('#previewViewport');
      await page.click('#editFile');
      const opened = await page.evaluate(() => window.__opened);
      assert.deepEqual(opened.map((args) => [args[1], args[2]]), [['_blank', c.preview], ['_blank', c.editor]]);
      await context.close();
    }
  });

  test('the browser edition closes the channel of a preview that closed without announcing itself', async () => {
    const { page, context } = await mainWithTemplate();
    // A preview page that never says "ready".
    await context.route('**/preview.html*', (route) => route.fulfill({ contentType: 'text/html', body: '<title>x</title>' }));
    const preview = await popupFrom(page, '#previewViewport');
    const token = new URL(preview.url()).searchParams.get('token');
    await preview.close();
    await page.waitForTimeout(1300);
    const answered = await page.evaluate(async (tok) => {
      const channel = new BroadcastChannel(`rack-preview-${tok}`);
      const reply = new Promise((resolve) => {
        channel.onmessage = () => resolve(true);
        setTimeout(() => resolve(false), 500);
      });
      channel.postMessage({ type: 'ready' });
      const result = await reply;
      channel.close();
      return result;
    }, token);
    assert.equal(answered, false);
    await context.close();
  });

  test('the browser edition closes an editor channel once its pop-up has gone', async () => {
    const { page, context } = await mainWithTemplate();
    const editor = await openEditor(page);
    const token = new URL(editor.url()).searchParams.get('token');
    await editor.close();
    await page.waitForTimeout(1300);
    // A late "ready" on the closed exchange is no longer answered.
    const answered = await page.evaluate(async (tok) => {
      const channel = new BroadcastChannel(`rack-editor-${tok}`);
      const reply = new Promise((resolve) => {
        channel.onmessage = () => resolve(true);
        setTimeout(() => resolve(false), 500);
      });
      channel.postMessage({ type: 'ready', token: tok });
      const result = await reply;
      channel.close();
      return result;
    }, token);
    assert.equal(answered, false);
    await context.close();
  });
});
