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

// ---- Device table form, Excel drawing workbook, template workbooks

function jsonOf(value) {
  return JSON.stringify(value ?? null);
}

/** A blank device table `{sourceSheetName, headers, rows}` in the language. */
export async function newDeviceTable(language = 'zh-CN') {
  return JSON.parse((await loadCore()).newDeviceTable(String(language ?? '')));
}

/** The device sheet (or else the first sheet) of workbook bytes as a device table; throws InputError. */
export async function readDeviceTable(bytes, language = 'zh-CN') {
  return JSON.parse(unwrap((await loadCore()).readDeviceTable(toBytes(bytes), String(language ?? ''))));
}

/** Writes a device table as a validated workbook: `{bytes, data}`; throws InputError. */
export async function writeDeviceTable(table, settings) {
  const result = unwrap((await loadCore()).writeDeviceTable(jsonOf(table), jsonOf(settings)));
  return { bytes: result.bytes, data: JSON.parse(result.data) };
}

/** The bytes of the Excel drawing workbook; throws InputError for invalid settings. */
export async function generateExcelDiagram(data, settings) {
  return unwrap((await loadCore()).generateExcelDiagram(jsonOf(data), jsonOf(settings)));
}

/** The template workbook of a language, and its file name. */
export async function templateWorkbook(language) {
  return unwrap((await loadCore()).templateWorkbook(String(language ?? '')));
}
export async function templateFileName(language) {
  return (await loadCore()).templateFileName(String(language ?? ''));
}

function toBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return Uint8Array.from(bytes ?? []);
}
