// Builds the pages into frontend/dist with hashed asset names. The core module
// (velmora-core.mjs + .wasm) and its facade are copied into src/core/ by
// scripts/build-pages.sh before this runs. The offline plugin then adds the icons, the web
// app manifest and the service worker (offline/plugin.js).
import { defineConfig } from 'vite';
import { resolve } from 'node:path';
import { existsSync } from 'node:fs';
import offlinePages from './offline/plugin.js';

const root = resolve(import.meta.dirname);
const pages = ['index', 'editor', 'preview']
  .map((name) => [name, resolve(root, `${name}.html`)])
  .filter(([, file]) => existsSync(file));

export default defineConfig({
  root,
  base: './',
  plugins: [offlinePages()],
  publicDir: resolve(root, 'public'),
  build: {
    outDir: resolve(root, 'dist'),
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    rollupOptions: { input: Object.fromEntries(pages) },
  },
  server: { host: '127.0.0.1' },
  preview: { host: '127.0.0.1' },
});
