// The core for the pages: loads the WebAssembly module once and exposes its functions
// as plain JavaScript. Errors the user can fix come back from the core as values and are
// thrown here as InputError.
import createVelmoraCore from './velmora-core.mjs';

let corePromise = null;

/** Loads the core (once). `options` may carry `locateFile` or `wasmBinary`. */
export function loadCore(options = {}) {
  if (!corePromise) {
    const inNode = typeof process === 'object' && !!process.versions?.node;
    // Under node the module's own file: URL cannot be read as a path; look beside it.
    if (inNode && !options.locateFile && !options.wasmBinary) {
      options = { ...options, locateFile: (path, dir) => dir + path };
    }
    corePromise = createVelmoraCore(options);
  }
  return corePromise;
}

export class InputError extends Error {
  constructor(issues) {
    const list = Array.isArray(issues) ? issues.map(String) : [];
    super(list.length > 0 ? list[0] : '导入文件有误');
    this.name = 'InputError';
    this.issues = list;
  }
}

/** Turns a core result `{ok, value}` / `{ok:false, issues}` / `{ok:false, error}` into a value or a throw. */
export function unwrap(result) {
  if (result && result.ok === false) {
    if (Array.isArray(result.issues)) throw new InputError(result.issues);
    throw new Error(String(result.error ?? 'unknown error'));
  }
  return result && 'value' in result ? result.value : result;
}

export async function version() {
  return (await loadCore()).version();
}

export async function numberToText(value) {
  return (await loadCore()).numberToText(Number(value));
}

// ── Word document, PNG image and the rack preview fragment ──

/** The HTML fragment of the rack diagram; the empty text when no data is held. */
export async function buildPreviewMarkup(data, settings) {
  if (!data) return '';
  const core = await loadCore();
  return unwrap(core.buildPreviewMarkup(JSON.stringify(data), JSON.stringify(settings)));
}

/** `&`, `<`, `>`, `"` and `'` as entities. */
export async function escapeHtml(text) {
  return (await loadCore()).escapeHtml(String(text));
}

/**
 * The PNG image of the diagram, drawn by the core on a page surface (see png-canvas.js):
 * an object with open(pixelWidth, pixelHeight, scale) → boolean, fillRect, strokeRect,
 * fillText, measureText and an asynchronous encodePng() → Uint8Array or null.
 */
export async function generatePngDiagram(data, settings, surface) {
  const core = await loadCore();
  const drawn = unwrap(core.drawPngDiagram(JSON.stringify(data), JSON.stringify(settings), surface));
  let bytes = null;
  try {
    bytes = await surface.encodePng();
  } catch {
    bytes = null;
  }
  if (!bytes || bytes.length === 0) throw new Error(drawn.encodeFailedMessage);
  return bytes;
}
