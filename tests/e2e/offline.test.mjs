// The browser edition as an installable, offline program: the service worker and its
// cache, a new build replacing the cache as a whole, the web app manifest with its icons
// and file handler, and files handed over by the launch queue.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { cp, mkdtemp, readFile, readdir, rename, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { chromium } from 'playwright-core';
import { browserOptions, distDir, launchBrowser } from './harness.mjs';
import { chooseFile, fakeShell, readTemplate, settledHeadline, templateFiles, utcDate } from './mainwindow-support.mjs';
import { openEditor, settledMessage } from './windows-support.mjs';
import { listFiles, writeOfflineFiles } from '../../frontend/offline/plugin.js';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

/**
 * A static server whose folder can be swapped (a new build published at the same origin)
 * and which can go down (every connection dropped). `log` holds every path asked for.
 */
async function switchableServer(root) {
  const site = { root, down: false, log: [] };
  const server = createServer(async (req, res) => {
    if (site.down) {
      req.socket.destroy();
      return;
    }
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    site.log.push(path);
    const file = normalize(join(site.root, path.endsWith('/') ? `${path}index.html` : path));
    if (!file.startsWith(site.root + sep)) return res.writeHead(403).end();
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  site.url = `http://127.0.0.1:${server.address().port}/`;
  site.close = () => {
    server.closeAllConnections();
    return new Promise((ok) => server.close(ok));
  };
  return site;
}

/** A copy of the built pages in a folder of its own. */
async function copyOfBuild() {
  const dir = await mkdtemp(join(tmpdir(), 'velmora-pages-'));
  await cp(distDir, dir, { recursive: true });
  return dir;
}

/**
 * A second build of the pages: the PNG drawing chunk changed, so it gets a new hashed name
 * and the chunk that loads it names the new file; then the offline files are made again
 * by the build's own step.
 */
async function secondBuild() {
  const dir = await copyOfBuild();
  const assets = join(dir, 'assets');
  const oldChunk = (await readdir(assets)).find((name) => /^png-canvas-.*\.js$/.test(name));
  assert.ok(oldChunk, 'the build has a png-canvas chunk');
  const newChunk = oldChunk.replace(/-[^-]+\.js$/, '-second.js');
  await rename(join(assets, oldChunk), join(assets, newChunk));
  await writeFile(join(assets, newChunk), `${await readFile(join(assets, newChunk), 'utf8')}\n// second build\n`);
  for (const name of await readdir(assets)) {
    if (!name.endsWith('.js')) continue;
    const text = await readFile(join(assets, name), 'utf8');
    if (text.includes(oldChunk)) await writeFile(join(assets, name), text.split(oldChunk).join(newChunk));
  }
  const build = writeOfflineFiles(dir);
  return { dir, oldChunk: `assets/${oldChunk}`, newChunk: `assets/${newChunk}`, build };
}

async function openPage(context, url) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${url}index.html`);
  await page.waitForSelector('#statusContent');
  return { page, errors };
}

/** Waits until the page is controlled by an activated worker; resolves to its cache names. */
async function controlled(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller?.state === 'activated');
  return page.evaluate(() => caches.keys());
}

/** The same-origin files a page has loaded, relative to the site's root (the browser's look for a tab icon aside). */
const loadedFiles = (page, url) =>
  page.evaluate(
    (root) =>
      [new URL(location.href), ...performance.getEntriesByType('resource').map((e) => new URL(e.name))]
        .filter((u) => u.href.startsWith(root) && u.pathname !== '/favicon.ico')
        .map((u) => u.pathname.slice(1)),
    url,
  );

async function download(page, click) {
  const [file] = await Promise.all([page.waitForEvent('download'), click()]);
  return { name: file.suggestedFilename(), bytes: await readFile(await file.path()) };
}

const zipSignature = [0x50, 0x4b];
const pngSignature = [0x89, 0x50, 0x4e, 0x47];
const startsWith = (bytes, signature) => signature.every((b, i) => bytes[i] === b);

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

describe('offline', () => {
  test('after one visit the pages import, preview and export with the server gone', async () => {
    const site = await switchableServer(distDir);
    const context = await browser.newContext({ acceptDownloads: true });
    try {
      const { page, errors } = await openPage(context, site.url);
      const names = await controlled(page);
      assert.equal(names.length, 1);
      // Every file of the build is in the cache, the worker itself aside.
      const cached = await page.evaluate(async (name) => {
        const keys = await (await caches.open(name)).keys();
        return keys.map((r) => new URL(r.url).pathname.slice(1)).sort();
      }, names[0]);
      assert.deepEqual(cached, listFiles(distDir).filter((f) => f !== 'sw.js'));

      site.down = true;
      await context.setOffline(true);
      await page.reload();
      await page.waitForSelector('#statusContent');
      assert.equal(await page.title(), 'Velmora');

      // The template: the maker's copy is out of reach, so the shipped copy is handed over.
      const template = await download(page, () => page.click('#downloadTemplate'));
      assert.equal(template.name, templateFiles['zh-CN']);
      assert.deepEqual(template.bytes, await readTemplate('zh-CN'));
      await chooseFile(page, template.name, template.bytes);
      assert.equal(await settledHeadline(page), '导入成功，可以生成机柜图');
      assert.equal(await page.locator('#previewContent .rack-card').count(), 8);

      for (const [format, signature] of [['xlsx', zipSignature], ['docx', zipSignature], ['png', pngSignature]]) {
        const file = await download(page, () => page.click(`.export-button[data-format="${format}"]`));
        assert.equal(file.name, `机柜图_${utcDate()}.${format}`);
        assert.ok(startsWith(file.bytes, signature), `${format} export has its signature`);
        await page.waitForFunction(() => !document.querySelector('.export-button').disabled);
      }

      // The enlarged preview opens as a window of its own and is served and filled offline.
      const [popup] = await Promise.all([context.waitForEvent('page'), page.click('#previewViewport')]);
      await popup.waitForSelector('#popupContent .rack-card');
      assert.equal(await popup.locator('#popupContent .rack-card').count(), 8);
      // So does the editor, whose applied table comes back to the main window.
      const editor = await openEditor(page, '#editFile');
      await editor.click('#applySheet');
      assert.equal((await settledMessage(editor)).error, false);
      assert.equal(await settledHeadline(page), '已根据编辑后的清单更新预览图');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
      await site.close();
    }
  });

  test('a new build replaces the cache as a whole; an open window keeps its own build', async () => {
    const first = await copyOfBuild();
    const second = await secondBuild();
    const site = await switchableServer(first);
    const context = await browser.newContext({ acceptDownloads: true });
    try {
      const firstFiles = new Set(listFiles(first));
      const secondFiles = new Set(listFiles(second.dir));
      const { page, errors } = await openPage(context, site.url);
      const [firstCache] = await controlled(page);
      await chooseFile(page, templateFiles.en, await readTemplate('en'));
      assert.equal(await settledHeadline(page), '导入成功，可以生成机柜图');

      // The second build is published; the browser finds it and installs it beside the first.
      site.root = second.dir;
      await page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        await registration.update();
        const worker = registration.installing ?? registration.waiting;
        if (worker.state !== 'installed') {
          await new Promise((ok, fail) =>
            worker.addEventListener('statechange', () => {
              if (worker.state === 'installed') ok();
              else if (worker.state === 'redundant') fail(new Error('the second build did not install'));
            }),
          );
        }
      });
      assert.equal((await page.evaluate(() => caches.keys())).length, 2);

      // The open window loads the first build's PNG chunk, which the server no longer has.
      site.log.length = 0;
      const png = await download(page, () => page.click('.export-button[data-format="png"]'));
      assert.ok(startsWith(png.bytes, pngSignature));
      // (The browser's own look for a tab icon is not the page's.)
      assert.deepEqual(site.log.filter((path) => path !== '/favicon.ico'), [], 'nothing of the open window came from the server');
      const openFiles = await loadedFiles(page, site.url);
      assert.ok(openFiles.includes(second.oldChunk));
      assert.deepEqual(openFiles.filter((f) => !firstFiles.has(f)), []);
      assert.deepEqual(errors, []);

      // Once the window has closed, the next load runs on the second build alone.
      await page.close();
      const next = await openPage(context, site.url);
      const names = await controlled(next.page);
      assert.deepEqual(names.length, 1);
      assert.notEqual(names[0], firstCache);
      assert.ok(names[0].endsWith(second.build.version));
      await chooseFile(next.page, templateFiles.en, await readTemplate('en'));
      assert.equal(await settledHeadline(next.page), '导入成功，可以生成机柜图');
      await download(next.page, () => next.page.click('.export-button[data-format="png"]'));
      const nextFiles = await loadedFiles(next.page, site.url);
      assert.ok(nextFiles.includes(second.newChunk));
      assert.deepEqual(nextFiles.filter((f) => !secondFiles.has(f)), []);
      assert.deepEqual(next.errors, []);
    } finally {
      await context.close();
      await site.close();
      await rm(first, { recursive: true, force: true });
      await rm(second.dir, { recursive: true, force: true });
    }
  });

  test('requests to other origins pass the worker untouched', async () => {
    const site = await switchableServer(distDir);
    const context = await browser.newContext();
    try {
      // Routed before the page and its worker exist: a route added once the worker runs
      // was sometimes not yet in force for it, and the request went out to the network.
      const seen = [];
      await context.route('https://velmora.local.site/**', (route) => {
        seen.push({ url: route.request().url(), byWorker: route.request().serviceWorker() !== null });
        // The page's fetch is a cross-origin one: the answer says it may be read.
        return route.fulfill({ status: 200, headers: { 'Access-Control-Allow-Origin': '*' }, body: 'hosted' });
      });
      const { page } = await openPage(context, site.url);
      await controlled(page);
      const answer = await page.evaluate(() =>
        fetch('https://velmora.local.site/example-en.xlsx').then((r) => r.text(), (e) => String(e)),
      );
      // The page's own request reached the network, and the worker made none of its own.
      assert.equal(answer, 'hosted');
      assert.deepEqual(seen, [{ url: 'https://velmora.local.site/example-en.xlsx', byWorker: false }]);
    } finally {
      await context.close();
      await site.close();
    }
  });
});

describe('installable', () => {
  test('the manifest parses, names its icons at their sizes and opens .xlsx files', async () => {
    const site = await switchableServer(distDir);
    // A profile on disk: Chromium offers no installation in a private profile.
    const profile = await mkdtemp(join(tmpdir(), 'velmora-profile-'));
    const context = await chromium.launchPersistentContext(profile, browserOptions());
    try {
      const { page } = await openPage(context, site.url);
      await controlled(page);
      const cdp = await context.newCDPSession(page);
      const { url, errors, data } = await cdp.send('Page.getAppManifest');
      assert.equal(url, `${site.url}manifest.webmanifest`);
      assert.deepEqual(errors, []);
      const manifest = JSON.parse(data);
      assert.equal(manifest.name, 'Velmora');
      assert.equal(manifest.display, 'standalone');
      assert.equal(new URL(manifest.start_url, url).href, `${site.url}index.html`);
      // The theme is the sidebar's colour.
      const sidebar = await page.evaluate(() => getComputedStyle(document.querySelector('.sidebar')).backgroundColor);
      const hex = manifest.theme_color.match(/[0-9a-f]{2}/gi).map((h) => parseInt(h, 16));
      assert.equal(sidebar, `rgb(${hex.join(', ')})`);

      const sizes = [];
      for (const icon of manifest.icons) {
        const bytes = Buffer.from(await (await fetch(new URL(icon.src, url))).arrayBuffer());
        assert.ok(startsWith(bytes, pngSignature), icon.src);
        // The PNG header: width and height after the signature and the IHDR chunk's head.
        assert.equal(`${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`, icon.sizes, icon.src);
        sizes.push(`${icon.sizes} ${icon.purpose}`);
      }
      assert.deepEqual(sizes.sort(), ['192x192 any', '512x512 any', '512x512 maskable']);

      const accepted = manifest.file_handlers.flatMap((handler) => Object.values(handler.accept).flat());
      assert.ok(accepted.includes('.xlsx'));
      // Chromium's own reading of the manifest: the same handler, and nothing keeps it from installing.
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
    } finally {
      await context.close();
      await site.close();
      await rm(profile, { recursive: true, force: true });
    }
  });
});

describe('launched files', () => {
  /** Opens the main window with a stand-in launch queue that keeps the page's consumer. */
  async function openWithLaunchQueue(url, { shell = false } = {}) {
    const context = await browser.newContext();
    const page = await context.newPage();
    if (shell) await fakeShell(page);
    // On the context, so that the windows the main window opens get one too.
    await context.addInitScript(() => {
      Object.defineProperty(window, 'launchQueue', {
        configurable: true,
        value: { setConsumer: (consumer) => (window.__launchConsumer = consumer) },
      });
    });
    await page.goto(`${url}index.html`);
    await page.waitForSelector('#statusContent');
    return { context, page };
  }

  /** Hands the page a launch of files: { name, b64 } or { name, fails } for a handle that cannot be read. */
  const launch = (page, files) =>
    page.evaluate(async (list) => {
      const handles = list.map(({ name, b64, fails }) => ({
        kind: 'file',
        name,
        getFile: async () => {
          if (fails) throw new DOMException('The file is gone.', 'NotFoundError');
          return new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name);
        },
      }));
      await window.__launchConsumer({ files: handles });
    }, files);

  test('a launched workbook imports; the next launch replaces it with the same checks as the chooser', async () => {
    const site = await switchableServer(distDir);
    const { context, page } = await openWithLaunchQueue(site.url);
    try {
      await page.waitForFunction(() => typeof window.__launchConsumer === 'function');
      const template = (await readTemplate('zh-CN')).toString('base64');
      const cases = [
        { files: [{ name: 'example-zh-cn.xlsx', b64: template }], issues: [], count: '8 个机柜' },
        {
          files: [{ name: 'notes.txt', b64: Buffer.from('not a workbook').toString('base64') }],
          issues: ['请选择 .xlsx 格式的 Excel 文件。'],
        },
        { files: [{ name: 'empty.xlsx', b64: '' }], issues: ['文件为空，请重新选择。'] },
        // Read, and refused by the reader with its own message.
        { files: [{ name: 'list.xlsx', b64: Buffer.from('plain text').toString('base64') }], issues: null },
        // Several files at once: the first is imported, as with a drop.
        {
          files: [{ name: 'example-zh-cn.xlsx', b64: template }, { name: 'notes.txt', b64: '' }],
          issues: [],
          count: '8 个机柜',
        },
        { files: [{ name: 'gone.xlsx', fails: true }], issues: ['处理失败：The file is gone.'] },
      ];
      for (const { files, issues, count = '等待导入' } of cases) {
        const name = files[0].name;
        await launch(page, files);
        const headline = await settledHeadline(page);
        const shown = await page.$$eval('#statusContent .issue-list li', (items) => items.map((li) => li.textContent));
        if (issues === null) assert.equal(shown.length, 1, name);
        else assert.deepEqual(shown, issues, name);
        if (issues?.length === 0) assert.equal(headline, '导入成功，可以生成机柜图');
        assert.equal(await page.textContent('#previewCount'), count, name);
        assert.equal(await page.textContent('#fileSummary strong'), name);
      }
    } finally {
      await context.close();
      await site.close();
    }
  });

  test('a file launched into the enlarged preview window is imported by the main window', async () => {
    const site = await switchableServer(distDir);
    const { context, page } = await openWithLaunchQueue(site.url);
    try {
      await page.waitForFunction(() => typeof window.__launchConsumer === 'function');
      await launch(page, [{ name: 'example-en.xlsx', b64: (await readTemplate('en')).toString('base64') }]);
      assert.equal(await settledHeadline(page), '导入成功，可以生成机柜图');
      const [popup] = await Promise.all([context.waitForEvent('page'), page.click('#previewViewport')]);
      await popup.waitForSelector('#popupContent .rack-card');
      await popup.waitForFunction(() => typeof window.__launchConsumer === 'function');

      await launch(popup, [{ name: 'notes.txt', b64: Buffer.from('x').toString('base64') }]);
      await page.waitForFunction(() => document.querySelector('#fileSummary strong')?.textContent === 'notes.txt');
      assert.deepEqual(await page.$$eval('#statusContent .issue-list li', (items) => items.map((li) => li.textContent)), [
        '请选择 .xlsx 格式的 Excel 文件。',
      ]);
      await launch(popup, [{ name: 'gone.xlsx', fails: true }]);
      await page.waitForFunction(() => document.querySelector('#fileSummary strong')?.textContent === 'gone.xlsx');
      assert.deepEqual(await page.$$eval('#statusContent .issue-list li', (items) => items.map((li) => li.textContent)), [
        '处理失败：The file is gone.',
      ]);
    } finally {
      await context.close();
      await site.close();
    }
  });

  test('inside the desktop program neither the worker nor the launch queue is used', async () => {
    const site = await switchableServer(distDir);
    const { context, page } = await openWithLaunchQueue(site.url, { shell: true });
    try {
      // The page has finished starting once its status shows; give the start-up's last steps a frame.
      await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 200))));
      assert.equal(await page.evaluate(() => typeof window.__launchConsumer), 'undefined');
      assert.deepEqual(await page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length), 0);
      assert.ok(!site.log.includes('/sw.js'));
    } finally {
      await context.close();
      await site.close();
    }
  });
});
