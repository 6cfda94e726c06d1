// Shared set-up for the page tests: a static server for frontend/dist on 127.0.0.1 and
// Debian's Chromium driven through playwright-core.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';

export const distDir = resolve(import.meta.dirname, '../../frontend/dist');

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.xlsx': 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
};

/** Serves `root` on 127.0.0.1 at a free port; resolves to { url, close }. */
export async function serveStatic(root = distDir) {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(root + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((ok) => server.close(ok)) };
}

/** The launch options of headless Chromium with the flags this machine needs. */
export function browserOptions() {
  return {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run',
    ],
  };
}

/** Launches headless Chromium (playwright gives it a fresh profile). */
export function launchBrowser() {
  return chromium.launch(browserOptions());
}

/** The static server and the browser of the running test file, once its set-up has run. */
export let server = null;
export let browser = null;

/**
 * Registers the test file's set-up and clean-up: one static server for `root` (the built
 * pages by default) and one Chromium, shared by every test of the file and closed after
 * them. Read them through the `server` and `browser` bindings of this module. Resolves
 * once both are open, for set-up of the file's own that needs them.
 */
export function useServerAndBrowser(root = distDir) {
  let settle;
  const ready = new Promise((resolve, reject) => {
    settle = { resolve, reject };
  });
  ready.catch(() => {});
  before(async () => {
    try {
      server = await serveStatic(root);
      browser = await launchBrowser();
      settle.resolve();
    } catch (error) {
      settle.reject(error);
      throw error;
    }
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
  return ready;
}
