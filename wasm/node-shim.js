// Lets the ES module that emscripten writes run under node as well as in pages: the
// loader expects CommonJS's require and __dirname, which an ES module lacks. The module
// names are computed so that page bundlers leave these node-only imports alone.
if (typeof process === 'object' && process.versions && process.versions.node && typeof require === 'undefined') {
  const load = (name) => import(/* @vite-ignore */ 'node:' + name);
  const { createRequire } = await load('module');
  const { fileURLToPath } = await load('url');
  const { dirname } = await load('path');
  globalThis.require = createRequire(import.meta.url);
  globalThis.__dirname = dirname(fileURLToPath(import.meta.url));
}
