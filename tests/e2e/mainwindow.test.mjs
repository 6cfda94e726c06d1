// The main window in Chromium: import, pre-checks, language switch, settings page,
// exports through a faked shell bridge and as browser downloads, the busy rule and
// escaping of list texts.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { browser, server, useServerAndBrowser } from './harness.mjs';
import {
  chooseFile,
  deviceList,
  dropFiles,
  exportDisabled,
  openMain,
  readTemplate,
  settledHeadline,
  templateFiles,
  utcDate,
} from './mainwindow-support.mjs';

useServerAndBrowser();

const storedSettings = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('rack-settings')));

describe('importing', () => {
  for (const language of Object.keys(templateFiles)) {
    test(`the ${language} template imports by the file chooser and by a drop`, async () => {
      const { page, context, errors } = await openMain(browser, server.url);
      const bytes = await readTemplate(language);
      await chooseFile(page, templateFiles[language], bytes);
      assert.equal(await settledHeadline(page), '导入成功，可以生成机柜图');
      assert.equal(await page.textContent('#previewCount'), '8 个机柜');
      assert.match(await page.textContent('#fileSummary small'), /^\d+\.\d KB · 14 台设备$/);
      assert.equal(await page.locator('#previewContent .rack-card').count(), 8);
      assert.deepEqual(await exportDisabled(page), [false, false, false]);

      await page.click('#removeFile');
      assert.equal(await page.textContent('#previewCount'), '等待导入');
      assert.equal(await page.locator('.empty-preview').count(), 1);
      await dropFiles(page, [
        { name: templateFiles[language], buffer: bytes },
        { name: 'second.txt', buffer: Buffer.from('x') },
      ]);
      assert.equal(await settledHeadline(page), '导入成功，可以生成机柜图');
      assert.equal(await page.textContent('#fileSummary strong'), templateFiles[language]);
      // Dropping text carries no file: nothing changes.
      await page.evaluate(() => {
        const transfer = new DataTransfer();
        transfer.setData('text/plain', 'https://example.invalid/list.xlsx');
        document.getElementById('dropzone').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));
      });
      assert.equal(await page.textContent('#fileSummary strong'), templateFiles[language]);
      assert.equal(await page.textContent('#previewCount'), '8 个机柜');
      assert.equal(await page.locator('#dropzone.dragging').count(), 0);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('a list with issues shows every issue, the red dot and blocks the exports', async () => {
    const { page, context } = await openMain(browser, server.url);
    const bytes = await deviceList([
      ['服务器', 'A', '机柜1', 1, 2],
      ['服务器', 'B', '机柜1', 2, 3],
      ['服务器', '', '机柜1', 5, 5],
    ]);
    await chooseFile(page, 'issues.xlsx', bytes);
    assert.match(await settledHeadline(page), /^发现 \d+ 个问题$/);
    const issues = await page.$$eval('.issue-list li', (items) => items.map((li) => li.textContent));
    assert.ok(issues.length >= 2, issues.join('\n'));
    assert.equal(await page.getAttribute('.status-dot', 'class'), 'status-dot error');
    assert.deepEqual(await exportDisabled(page), [true, true, true]);
    assert.equal(await page.textContent('#previewCount'), '等待导入');
    await context.close();
  });

  test('pre-checks: name in any case, the 20 MB limit, empty files', async () => {
    const { page, context } = await openMain(browser, server.url);
    const cases = [
      { name: 'list.xls', size: 10, issue: '请选择 .xlsx 格式的 Excel 文件。' },
      { name: 'list.xlsx.bak', size: 10, issue: '请选择 .xlsx 格式的 Excel 文件。' },
      { name: 'empty.txt', size: 0, issue: '请选择 .xlsx 格式的 Excel 文件。' },
      { name: 'empty.xlsx', size: 0, issue: '文件为空，请重新选择。' },
      { name: 'big.xlsx', size: 20 * 1024 * 1024 + 1, issue: '文件超过 20 MB，请拆分设备清单后重试。' },
      // Passes the checks; its bytes are then refused by the reader, not by a pre-check.
      { name: 'LIST.XLSX', size: 20 * 1024 * 1024, issue: null },
    ];
    for (const c of cases) {
      await chooseFile(page, c.name, Buffer.alloc(c.size, 0x41));
      await settledHeadline(page);
      const issues = await page.$$eval('.issue-list li', (items) => items.map((li) => li.textContent));
      assert.equal(issues.length, 1, c.name);
      if (c.issue) assert.equal(issues[0], c.issue, c.name);
      else assert.ok(!cases.some((other) => other.issue === issues[0]), `${c.name}: ${issues[0]}`);
      assert.equal(await page.textContent('#fileSummary strong'), c.name);
    }
    // After a language switch the held name failure is shown in the new language.
    await chooseFile(page, 'empty.txt', Buffer.alloc(0));
    await page.click('.nav-item[data-page="settings"]');
    await page.selectOption('#language', 'en');
    await page.waitForFunction(() => document.documentElement.lang === 'en');
    assert.equal(await page.textContent('.issue-list li'), 'Please choose an .xlsx Excel file.');
    assert.equal(await page.textContent('#fileSummary small'), '0.0 KB');
    await context.close();
  });

  test('a device named like markup is shown as text, never run', async () => {
    const { page, context, errors } = await openMain(browser, server.url);
    const evil = '<img src=x onerror=alert(1)>';
    const bytes = await deviceList([['服务器', evil, '<b>R</b>', 1, 2, evil, '', evil]]);
    await chooseFile(page, '<b>list</b>.xlsx', bytes);
    assert.equal(await settledHeadline(page), '导入成功，可以生成机柜图');
    assert.equal(await page.locator('#app img').count(), 0);
    assert.equal(await page.locator('#app b:has-text("R")').count(), 0);
    assert.equal(await page.textContent('#fileSummary strong'), '<b>list</b>.xlsx');
    assert.equal(await page.textContent('.rack-title'), '<b>R</b>');
    assert.ok((await page.getAttribute('.device-segment', 'title')).startsWith(evil));
    await page.waitForTimeout(200);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('language and settings', () => {
  test('switching the language re-reads held issues and keeps unapplied settings', async () => {
    const { page, context } = await openMain(browser, server.url);
    await chooseFile(page, 'conflict.xlsx', await deviceList([['服务器', 'A', 'R', 1, 2], ['服务器', 'B', 'R', 2, 3]]));
    const zhIssue = await page.textContent('.issue-list li');
    await page.click('#toggleSidebar');
    await page.click('.nav-item[data-page="settings"]');
    await page.fill('#maxU', '30');
    assert.equal(await page.textContent('#settingsNotice'), '有未应用的修改');
    await page.selectOption('#language', 'en');
    await page.waitForFunction(() => document.documentElement.lang === 'en');
    assert.equal(await page.isHidden('#generatorPage'), true);
    assert.equal(await page.textContent('#pageTitle'), 'Settings');
    assert.equal(await page.getAttribute('.shell', 'class'), 'shell');
    assert.equal(await page.inputValue('#maxU'), '30');
    assert.equal(await page.textContent('#settingsNotice'), 'Unapplied changes');
    const enIssue = await page.textContent('.issue-list li');
    assert.notEqual(enIssue, zhIssue);
    assert.match(await page.textContent('.status-main strong'), /^\d+ issues? found$/);
    assert.equal((await storedSettings(page)).language, 'en');
    assert.equal((await storedSettings(page)).maxU, 42);
    await context.close();
  });

  test('apply refuses a capacity the held list does not fit, then applies a large enough one', async () => {
    const { page, context } = await openMain(browser, server.url);
    await chooseFile(page, 'tall.xlsx', await deviceList([['服务器', 'A', 'R1', 41, 42]]));
    assert.equal(await settledHeadline(page), '导入成功，可以生成机柜图');
    await page.click('.nav-item[data-page="settings"]');
    await page.fill('#maxU', '40');
    await page.click('#applySettings');
    await page.waitForFunction(() => document.getElementById('settingsError').textContent !== '');
    assert.match(await page.textContent('#settingsError'), /2/);
    assert.equal(await page.textContent('.status-main strong'), '设置未应用');
    assert.equal(await page.textContent('#settingsNotice'), '有未应用的修改');
    assert.equal(await page.locator('#previewContent .rack-card').count(), 1);
    assert.equal((await storedSettings(page)), null);

    // Invalid capacity: the validation message, nothing applied.
    await page.fill('#maxU', '61');
    await page.click('#applySettings');
    assert.equal(await page.textContent('#settingsError'), '机柜最大 U 数需为 1–60 的整数。');

    // Applied 40 with no file, a list reaching U42 fails; applying 42 then reads it.
    await page.click('.nav-item[data-page="generator"]');
    await page.click('#removeFile');
    await page.click('.nav-item[data-page="settings"]');
    await page.fill('#maxU', '40');
    await page.click('#applySettings');
    assert.equal(await page.textContent('#settingsNotice'), '设置已应用并保存');
    assert.equal((await storedSettings(page)).maxU, 40);
    await page.click('.nav-item[data-page="generator"]');
    await chooseFile(page, 'tall.xlsx', await deviceList([['服务器', 'A', 'R1', 41, 42]]));
    assert.match(await settledHeadline(page), /^发现 1 个问题$/);
    await page.click('.nav-item[data-page="settings"]');
    await page.fill('#maxU', '42');
    await page.click('#applySettings');
    await page.waitForFunction(() => document.getElementById('settingsNotice').textContent === '设置已应用并保存');
    assert.equal(await page.textContent('.status-main strong'), '设置已应用，预览图已更新');
    assert.equal(await page.locator('.issue-list').count(), 0);
    assert.deepEqual(await exportDisabled(page), [false, false, false]);
    await context.close();
  });

  test('renaming a custom type removes the colour of its old name', async () => {
    const { page, context } = await openMain(browser, server.url);
    await page.click('.nav-item[data-page="settings"]');
    await page.click('#addType');
    assert.equal(await page.evaluate(() => document.activeElement.className), 'custom-type-name');
    await page.click('#applySettings');
    assert.equal(await page.textContent('#settingsError'), '新增设备类型 1：名称不能为空。');
    await page.fill('.custom-type-name', ' UPS ');
    await page.click('#applySettings');
    await page.waitForFunction(() => document.getElementById('settingsNotice').textContent === '设置已应用并保存');
    let stored = await storedSettings(page);
    assert.deepEqual(stored.customTypes, [{ name: 'UPS', color: '#6C86BF' }]);
    assert.equal(stored.colors.UPS, '#6C86BF');
    await page.fill('.custom-type-name', 'PDU');
    await page.click('#applySettings');
    await page.waitForFunction(() => document.getElementById('settingsNotice').textContent === '设置已应用并保存');
    stored = await storedSettings(page);
    assert.equal(Object.hasOwn(stored.colors, 'UPS'), false);
    assert.equal(stored.colors.PDU, '#6C86BF');

    // Removing the second of three moves the third up, with its labels renumbered.
    for (const name of ['B', 'C']) {
      await page.click('#addType');
      await page.locator('.custom-type-name').last().fill(name);
    }
    await page.click('.remove-type[data-remove-type="1"]');
    assert.deepEqual(
      await page.$$eval('.custom-type-name', (inputs) => inputs.map((i) => [i.value, i.getAttribute('aria-label')])),
      [['PDU', '新增设备类型 1 的名称'], ['C', '新增设备类型 2 的名称']],
    );
    await context.close();
  });

  test('typing in the settings is never disturbed by the page redrawing itself', async () => {
    const { page, context } = await openMain(browser, server.url);
    await chooseFile(page, 'example-zh-cn.xlsx', await readTemplate('zh-CN'));
    await settledHeadline(page);
    await page.click('.nav-item[data-page="settings"]');
    // A custom type typed key by key keeps its field, its focus and its caret; the notice
    // and the status follow at once.
    await page.click('#addType');
    await page.keyboard.type('UPS');
    assert.deepEqual(
      await page.evaluate(() => [document.activeElement.className, document.activeElement.value, document.activeElement.selectionStart]),
      ['custom-type-name', 'UPS', 3],
    );
    assert.equal(await page.textContent('#settingsNotice'), '有未应用的修改');
    assert.equal(await page.textContent('#statusContent strong'), '设置已修改，点击应用更新预览图');
    // A number emptied on the way to another one stays empty, not "0".
    await page.click('#maxU', { clickCount: 3 });
    await page.keyboard.press('Backspace');
    assert.equal(await page.inputValue('#maxU'), '');
    await page.keyboard.type('48');
    assert.equal(await page.inputValue('#maxU'), '48');
    // While the settings are applied the button is disabled; the page switch shows the generator again.
    await page.click('#applySettings');
    await page.waitForFunction(() => document.getElementById('settingsNotice').textContent === '设置已应用并保存');
    assert.equal(await page.$eval('#applySettings', (b) => b.disabled), false);
    assert.equal((await storedSettings(page)).maxU, 48);
    await page.click('.nav-item[data-page="generator"]');
    assert.deepEqual(
      await page.evaluate(() => [document.getElementById('generatorPage').hidden, document.getElementById('settingsPage').hidden]),
      [false, true],
    );
    await context.close();
  });

  test('reset, then apply, restores every default including the statistics', async () => {
    const { page, context } = await openMain(browser, server.url);
    await chooseFile(page, 'example-zh-cn.xlsx', await readTemplate('zh-CN'));
    await settledHeadline(page);
    await page.uncheck('#showRackStats');
    assert.equal(await page.locator('.rack-summary').count(), 0);
    assert.equal((await storedSettings(page)).showRackStats, false);
    await page.click('.nav-item[data-page="settings"]');
    await page.fill('#perRow', '3');
    await page.selectOption('#descriptionMode', 'hidden');
    await page.click('#applySettings');
    await page.waitForFunction(() => document.getElementById('settingsNotice').textContent === '设置已应用并保存');
    await page.click('#resetSettings');
    assert.equal(await page.inputValue('#perRow'), '5');
    assert.equal(await page.inputValue('#descriptionMode'), 'inside');
    await page.click('.nav-item[data-page="generator"]');
    assert.equal(await page.textContent('.status-main strong'), '已恢复默认值，点击应用更新预览图');
    assert.equal(await page.locator('.rack-summary').count(), 0);
    await page.click('.nav-item[data-page="settings"]');
    await page.click('#applySettings');
    await page.waitForFunction(() => document.getElementById('settingsNotice').textContent === '设置已应用并保存');
    const stored = await storedSettings(page);
    assert.equal(stored.perRow, 5);
    assert.equal(stored.showRackStats, true);
    assert.equal(stored.descriptionMode, 'inside');
    assert.equal(await page.locator('.rack-summary').count(), 8);
    await context.close();
  });
});

describe('exports inside the shell (bridge faked)', () => {
  const signatures = {
    xlsx: [0x50, 0x4b, 0x03, 0x04],
    docx: [0x50, 0x4b, 0x03, 0x04],
    png: [0x89, 0x50, 0x4e, 0x47],
  };

  test('each format goes through the save dialog and save_export', async () => {
    const { page, context, errors } = await openMain(browser, server.url, { shell: true });
    await chooseFile(page, 'example-zh-cn.xlsx', await readTemplate('zh-CN'));
    await settledHeadline(page);
    for (const [format, signature] of Object.entries(signatures)) {
      const path = `/tmp/out/diagram.${format}`;
      await page.evaluate((p) => {
        window.__shellCalls.length = 0;
        window.__dialogAnswer = p;
      }, path);
      await page.click(`.export-button[data-format="${format}"]`);
      await page.waitForFunction(() => !document.getElementById('language').disabled);
      assert.equal(await page.textContent('.status-main strong'), `保存成功：${path}`, format);
      const calls = await page.evaluate(() => window.__shellCalls);
      const dialog = calls.find((c) => c.op === 'dialog.save');
      const label = { xlsx: 'Excel', docx: 'Word', png: 'PNG' }[format];
      assert.deepEqual(dialog.args, {
        defaultPath: `机柜图_${utcDate()}.${format}`,
        filters: [{ name: `${label} 文件`, extensions: [format] }],
      });
      const save = calls.find((c) => c.cmd === 'save_export');
      assert.equal(save.args.path, path);
      assert.equal(save.args.language, 'zh-CN');
      assert.deepEqual(save.args.bytes.slice(0, 4), signature, format);
      assert.ok(save.args.bytes.length > 1000);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('cancel, a refusal of save_export, and the template download', async () => {
    const { page, context } = await openMain(browser, server.url, { shell: true });
    await chooseFile(page, 'example-en.xlsx', await readTemplate('en'));
    await settledHeadline(page);
    await page.evaluate(() => {
      window.__dialogAnswer = null;
    });
    await page.click('.export-button[data-format="xlsx"]');
    await page.waitForFunction(() => document.querySelector('.status-main strong').textContent === '已取消保存，文件未写入磁盘');
    assert.equal(await page.evaluate(() => window.__shellCalls.some((c) => c.cmd === 'save_export')), false);

    await page.evaluate(() => {
      window.__dialogAnswer = '/tmp/out/diagram';
      window.__saveExportError = '文件扩展名与导出格式不符。';
    });
    await page.click('.export-button[data-format="png"]');
    await page.waitForFunction(() => document.querySelector('.status-dot').classList.contains('error'));
    assert.equal(await page.textContent('.status-main strong'), '导出失败：文件扩展名与导出格式不符。');
    assert.equal(await page.textContent('#statusContent p'), '可以检查保存位置后重新生成。');
    assert.deepEqual(await exportDisabled(page), [false, false, false]);

    await page.evaluate(() => {
      window.__shellCalls.length = 0;
      window.__dialogAnswer = '/tmp/out/template.xlsx';
      window.__saveExportError = null;
    });
    await page.click('.nav-item[data-page="settings"]');
    await page.selectOption('#language', 'zh-TW');
    await page.waitForFunction(() => document.documentElement.lang === 'zh-TW');
    await page.click('.nav-item[data-page="generator"]');
    await page.click('#downloadTemplate');
    await page.waitForFunction(() => !document.getElementById('downloadTemplate').disabled);
    const calls = await page.evaluate(() => window.__shellCalls);
    const dialog = calls.find((c) => c.op === 'dialog.save');
    assert.equal(dialog.args.defaultPath, 'example-zh-tw.xlsx');
    assert.equal(dialog.args.filters.length, 1);
    assert.deepEqual(dialog.args.filters[0].extensions, ['xlsx']);
    const save = calls.find((c) => c.cmd === 'save_export');
    assert.deepEqual(save.args.bytes.slice(0, 2), [0x50, 0x4b]);
    assert.equal(save.args.language, 'zh-TW');
    assert.match(await page.textContent('.status-main strong'), /\/tmp\/out\/template\.xlsx$/);
    // The language change was announced to the windows this one opened.
    const announce = calls.find((c) => c.op === 'event.emit');
    assert.equal(announce.args.event, 'rack-language-change');
    assert.equal(announce.args.payload.language, 'zh-TW');
    assert.match(announce.args.payload.owner, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.match(announce.args.payload.html, /rack-card/);
    await context.close();
  });

  test('the busy rule holds while an export waits in its dialog', async () => {
    const { page, context } = await openMain(browser, server.url, { shell: true });
    await chooseFile(page, 'example-zh-cn.xlsx', await readTemplate('zh-CN'));
    await settledHeadline(page);
    await page.evaluate(() => {
      window.__dialogAnswer = 'hold';
    });
    await page.click('.export-button[data-format="xlsx"]');
    await page.waitForFunction(() => typeof window.__releaseDialog === 'function');
    const busyState = () =>
      page.evaluate(() => ({
        language: document.getElementById('language').disabled,
        template: document.getElementById('downloadTemplate').disabled,
        stats: document.getElementById('showRackStats').disabled,
        exports: [...document.querySelectorAll('.export-button')].map((b) => b.disabled),
        removable: !document.getElementById('removeFile').disabled,
      }));
    const busy = { language: true, template: true, stats: true, exports: [true, true, true], removable: true };
    assert.deepEqual(await busyState(), busy);
    assert.equal(await page.textContent('.status-main strong'), '正在生成 Excel 机柜图…');
    // A second click finds the flag set: still one dialog.
    await page.evaluate(() => document.querySelector('.export-button[data-format="png"]').click());
    // Importing meanwhile keeps the busy controls disabled.
    await chooseFile(page, 'example-en.xlsx', await readTemplate('en'));
    await page.waitForFunction(() => document.querySelector('#fileSummary strong').textContent === 'example-en.xlsx');
    await page.waitForFunction(() => document.getElementById('previewCount').textContent === '8 个机柜');
    assert.deepEqual(await busyState(), busy);
    await page.evaluate(() => window.__releaseDialog('/tmp/out/x.xlsx'));
    await page.waitForFunction(() => !document.getElementById('language').disabled);
    assert.deepEqual(await busyState(), { ...busy, language: false, template: false, stats: false, exports: [false, false, false] });
    assert.equal(await page.evaluate(() => window.__shellCalls.filter((c) => c.op === 'dialog.save').length), 1);
    await context.close();
  });
});

describe('browser edition', () => {
  test('exports and the template become downloads', async () => {
    const { page, context } = await openMain(browser, server.url);
    // The maker's web host is unreachable here: the shipped template is used.
    await page.route('https://velmora.local.site/**', (route) => route.abort());
    await chooseFile(page, 'example-zh-cn.xlsx', await readTemplate('zh-CN'));
    await settledHeadline(page);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('.export-button[data-format="png"]')]);
    assert.equal(download.suggestedFilename(), `机柜图_${utcDate()}.png`);
    const png = await readFile(await download.path());
    assert.deepEqual([...png.subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
    await page.waitForFunction(() => document.querySelector('.status-main strong').textContent.startsWith('已生成并下载'));

    const [template] = await Promise.all([page.waitForEvent('download'), page.click('#downloadTemplate')]);
    assert.equal(template.suggestedFilename(), 'example-zh-cn.xlsx');
    const bytes = await readFile(await template.path());
    assert.deepEqual([...bytes.subarray(0, 2)], [0x50, 0x4b]);
    assert.equal(await page.textContent('.status-main strong'), '已下载模板：example-zh-cn.xlsx');

    const links = await page.$$eval('.platform-download', (as) =>
      as.map((a) => [a.dataset.platform, a.getAttribute('href'), a.getAttribute('download'), a.target, a.rel]),
    );
    assert.deepEqual(links, [
      ['windows', 'https://velmora.local.site/velmora-windows-x64.zip', 'velmora-windows-x64.zip', '_blank', 'noopener noreferrer'],
      ['macos', 'https://velmora.local.site/velmora-macos-universal.zip', 'velmora-macos-universal.zip', '_blank', 'noopener noreferrer'],
    ]);
    await context.close();
  });

  test('a file dragged anywhere outside the drop zone is refused, not opened by the browser', async () => {
    const { page, context } = await openMain(browser, server.url);
    await chooseFile(page, 'example-zh-cn.xlsx', await readTemplate('zh-CN'));
    await settledHeadline(page);
    const outcome = await page.evaluate(() => {
      const fire = (target, type, withFile) => {
        const transfer = new DataTransfer();
        if (withFile) transfer.items.add(new File(['x'], 'other.xlsx'));
        else transfer.setData('text/plain', 'words');
        const event = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer });
        target.dispatchEvent(event);
        return [event.defaultPrevented, transfer.dropEffect];
      };
      const places = { body: document.body, status: document.getElementById('statusContent'), html: document.documentElement };
      const result = {};
      for (const [name, target] of Object.entries(places)) {
        result[name] = ['dragenter', 'dragover', 'drop'].map((type) => fire(target, type, true));
      }
      result.text = fire(document.body, 'drop', false)[0];
      return result;
    });
    for (const place of ['body', 'status', 'html']) {
      assert.deepEqual(outcome[place], [[true, 'none'], [true, 'none'], [true, 'none']], place);
    }
    // Other drags (text) keep their default; the held list stays.
    assert.equal(outcome.text, false);
    assert.equal(await page.textContent('#fileSummary strong'), 'example-zh-cn.xlsx');
    assert.equal(await page.textContent('#previewCount'), '8 个机柜');
    await context.close();
  });

  test('style: the hint under the preview, the status title, the file summary buttons and the sidebar toggle', async () => {
    const { page, context } = await openMain(browser, server.url);
    await chooseFile(page, 'example-zh-cn.xlsx', await readTemplate('zh-CN'));
    await settledHeadline(page);
    const css = (selector, property) =>
      page.$eval(selector, (el, name) => getComputedStyle(el).getPropertyValue(name), property);
    assert.equal(await css('.preview-hint', 'margin-top'), '10px');
    for (const selector of ['#editFile', '#removeFile']) {
      assert.equal(await css(selector, 'color'), 'rgb(156, 170, 186)', selector);
      assert.equal(await css(selector, 'background-color'), 'rgba(0, 0, 0, 0)', selector);
      assert.equal(await css(selector, 'border-top-style'), 'none', selector);
    }
    for (const width of [1280, 480, 360]) {
      await page.setViewportSize({ width, height: 800 });
      assert.equal(await css('.status-panel h2', 'font-size'), '14px', `status title at ${width}`);
      assert.equal(await css('.import-panel h2', 'font-size'), width <= 480 ? '15px' : '17px', `panel title at ${width}`);
    }
    await page.setViewportSize({ width: 1280, height: 800 });
    // Collapsed at start: the toggle centred in the sidebar, its chevron turned by 180 degrees.
    const toggle = async () =>
      page.evaluate(() => {
        const icon = document.querySelector('#toggleSidebar .icon, #toggleSidebar svg');
        const box = document.getElementById('toggleSidebar').getBoundingClientRect();
        const bar = document.querySelector('.sidebar').getBoundingClientRect();
        const m = new DOMMatrix(getComputedStyle(icon).transform === 'none' ? undefined : getComputedStyle(icon).transform);
        return { offset: box.left + box.width / 2 - (bar.left + bar.width / 2), angle: Math.round((Math.atan2(m.b, m.a) * 180) / Math.PI) };
      });
    await page.waitForTimeout(300);
    const collapsed = await toggle();
    assert.ok(Math.abs(collapsed.offset) <= 0.5, `toggle off centre by ${collapsed.offset}`);
    assert.equal(Math.abs(collapsed.angle), 180);
    await page.click('#toggleSidebar');
    await page.waitForTimeout(300);
    assert.equal((await toggle()).angle, 0);
    await context.close();
  });

  test('start-up: collapsed sidebar, generator page, version of the program', async () => {
    const { page, context } = await openMain(browser, server.url, {
      storage: JSON.stringify({ language: 'en', maxU: 42, perRow: 5 }),
    });
    assert.equal(await page.getAttribute('.shell', 'class'), 'shell sidebar-collapsed');
    assert.equal(await page.getAttribute('#toggleSidebar', 'aria-expanded'), 'false');
    assert.equal(await page.isHidden('#settingsPage'), true);
    assert.equal(await page.textContent('.version'), 'Version 1.0.14');
    assert.equal(await page.textContent('.status-main strong'), 'Waiting for an equipment list');
    await page.click('#toggleSidebar');
    assert.equal(await page.getAttribute('#toggleSidebar', 'aria-label'), 'Collapse workspace');
    await context.close();
  });
});
