// Lets the ES module that emscripten writes run under node as well as in pages: the
// loader expects CommonJS's require and __dirname, which an ES module lacks.
if (typeof process === 'object' && process.versions && process.versions.node && typeof require === 'undefined') {
  const { createRequire } = await import('node:module');
  const { fileURLToPath } = await import('node:url');
  const { dirname } = await import('node:path');
  globalThis.require = createRequire(import.meta.url);
  globalThis.__dirname = dirname(fileURLToPath(import.meta.url));
}
