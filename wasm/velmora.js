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

const NUL = '\u0000';

/**
 * A DiagramData packed into one text for the core: the device count and nine fields per
 * device, the rack count and per rack its name, device count and its devices' fields, the
 * type count and the types, all separated by NUL (cell texts cannot hold NUL).
 */
export function packDiagram(data) {
  const list = (v) => (Array.isArray(v) ? v : []);
  const text = (v) => (v === undefined || v === null ? '' : String(v));
  const parts = [];
  const pushDevices = (devices) => {
    parts.push(String(devices.length));
    for (const d of devices) {
      parts.push(text(d.type), text(d.name), text(d.rack), text(d.start), text(d.end), text(d.description),
        text(d.model), text(d.serial), text(d.sourceRow));
    }
  };
  pushDevices(list(data?.devices));
  const racks = list(data?.racks);
  parts.push(String(racks.length));
  for (const rack of racks) {
    parts.push(text(rack.name));
    pushDevices(list(rack.devices));
  }
  const types = list(data?.types);
  parts.push(String(types.length), ...types.map(text));
  return parts.join(NUL);
}

/** The HTML fragment of the rack diagram; the empty text when no data is held. */
export async function buildPreviewMarkup(data, settings) {
  if (!data) return '';
  const core = await loadCore();
  return unwrap(core.buildPreviewMarkup(packDiagram(data), JSON.stringify(settings)));
}

/** The .docx bytes of the diagram, one rack per A4 page. */
export async function generateWordDocument(data, settings) {
  const core = await loadCore();
  return unwrap(core.generateWordDocument(packDiagram(data), JSON.stringify(settings)));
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
  const drawn = unwrap(core.drawPngDiagram(packDiagram(data), JSON.stringify(settings), surface));
  let bytes = null;
  try {
    bytes = await surface.encodePng();
  } catch {
    bytes = null;
  }
  if (!bytes || bytes.length === 0) throw new Error(drawn.encodeFailedMessage);
  return bytes;
}

// ── Vector output: SVG of the diagram, SVG pages of the racks for printing ──

/**
 * The whole diagram as one SVG document (a text), laid out as the PNG. `measurer` has
 * measureText(text, cssFont) → width in CSS pixels (a canvas 2D context in the pages).
 */
export async function generateSvgDiagram(data, settings, measurer) {
  const core = await loadCore();
  return unwrap(core.generateSvgDiagram(packDiagram(data), JSON.stringify(settings), measurer));
}

/** One SVG document per rack: title, the rack's summary and legend, the rack; for printing. */
export async function generateSvgRackPages(data, settings, measurer) {
  const core = await loadCore();
  return unwrap(core.generateSvgRackPages(packDiagram(data), JSON.stringify(settings), measurer));
}

// ---- Device list core: languages and messages, settings, the device list reader,
// colours and labels. Records travel as JSON text, so a settings record reaches the core
// exactly as the page holds it (text numbers, nulls, missing fields).

const textOf = (value) => (typeof value === 'string' ? value : '');
const recordText = (record) => JSON.stringify(record ?? {}) ?? '{}';

function toUint8Array(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (Array.isArray(bytes)) return Uint8Array.from(bytes);
  throw new TypeError('workbook bytes must be a Uint8Array or an ArrayBuffer');
}

let deviceListApi = null;

/**
 * The device list functions bound to the loaded core, all synchronous (for rendering).
 * Texts in, texts or plain objects out; readDeviceList throws InputError.
 */
export async function deviceListCore() {
  if (deviceListApi) return deviceListApi;
  const core = await loadCore();
  const vocabulary = JSON.parse(core.vocabularyJson());
  deviceListApi = Object.freeze({
    /** Languages, vocabularies, column sets, limits, description modes and colours. */
    vocabulary,
    normalizeLanguage: (language) => core.normalizeLanguage(textOf(language)),
    normalizeKey: (text) => core.normalizeKey(String(text ?? '')),
    canonicalHeader: (text) => core.canonicalHeader(String(text ?? '')),
    localizeHeader: (text, language) => core.localizeHeader(String(text ?? ''), textOf(language)),
    canonicalType: (text) => core.canonicalType(String(text ?? '')),
    localizeType: (text, language) => core.localizeType(String(text ?? ''), textOf(language)),
    /** key: "equipment", "diagram" or "details". */
    sheetName: (key, language) => core.sheetName(textOf(key), textOf(language)),
    /** Translates a zh-CN text; params values are written as String(value) writes them. */
    translate(text, language = 'zh-CN', params = {}) {
      const values = {};
      for (const [name, value] of Object.entries(params ?? {})) {
        if (value !== undefined) values[name] = String(value);
      }
      return core.translateText(String(text), textOf(language), JSON.stringify(values));
    },
    defaultSettings: () => JSON.parse(core.defaultSettingsJson()),
    /** The start-up record from the text stored under "rack-settings" (null when none). */
    loadSettings: (storedText) => JSON.parse(core.loadSettingsJson(typeof storedText === 'string' ? storedText : null)),
    /** The JSON text to store under "rack-settings". */
    saveSettings: (settings) => core.saveSettingsText(recordText(settings)),
    validateSettings: (settings) => JSON.parse(core.validateSettingsJson(recordText(settings))),
    getDescriptionMode: (settings) => JSON.parse(core.descriptionModeJson(recordText(settings))),
    isRackStatsShown: (settings) => core.isRackStatsShown(recordText(settings)),
    /** Validated DiagramData {devices, racks, types}; throws InputError with every issue. */
    readDeviceList(bytes, settings) {
      const data = unwrap(JSON.parse(core.readDeviceListJson(toUint8Array(bytes), recordText(settings))));
      // Racks arrive naming their devices by index; they share the device objects.
      for (const rack of data.racks) rack.devices = rack.devices.map((i) => data.devices[i]);
      return data;
    },
    resolveTypeColor: (type, colors) => core.resolveTypeColor(String(type ?? ''), JSON.stringify(colors ?? null)),
    deviceLabelLines: (device, settings) =>
      JSON.parse(core.deviceLabelLinesJson(recordText(device), recordText(settings))),
    typeNameHash: (text) => core.typeNameHash(String(text ?? '')),
    isHexColor: (text) => typeof text === 'string' && core.isHexColor(text),
  });
  return deviceListApi;
}

/** Reads and validates a device list workbook; throws InputError with every issue. */
export async function readDeviceList(bytes, settings) {
  return (await deviceListCore()).readDeviceList(bytes, settings);
}

export async function translate(text, language = 'zh-CN', params = {}) {
  return (await deviceListCore()).translate(text, language, params);
}

export async function loadSettings(storedText) {
  return (await deviceListCore()).loadSettings(storedText);
}

export async function saveSettings(settings) {
  return (await deviceListCore()).saveSettings(settings);
}

export async function validateSettings(settings) {
  return (await deviceListCore()).validateSettings(settings);
}

export async function defaultSettings() {
  return (await deviceListCore()).defaultSettings();
}

// ---- Device table form, Excel drawing workbook, template workbooks

const jsonOf = (value) => JSON.stringify(value ?? null) ?? 'null';

/** A blank device table `{sourceSheetName, headers, rows}` in the language. */
export async function newDeviceTable(language = 'zh-CN') {
  return JSON.parse((await loadCore()).newDeviceTable(String(language ?? '')));
}

/** The device sheet (or else the first sheet) of workbook bytes as a device table; throws InputError. */
export async function readDeviceTable(bytes, language = 'zh-CN') {
  return JSON.parse(unwrap((await loadCore()).readDeviceTable(toUint8Array(bytes), String(language ?? ''))));
}

/** Writes a device table as a validated workbook: `{bytes, data}`; throws InputError. */
export async function writeDeviceTable(table, settings) {
  const result = unwrap((await loadCore()).writeDeviceTable(jsonOf(table), recordText(settings)));
  return { bytes: result.bytes, data: JSON.parse(result.data) };
}

/** The bytes of the Excel drawing workbook; throws InputError for invalid settings. */
export async function generateExcelDiagram(data, settings) {
  return unwrap((await loadCore()).generateExcelDiagram(jsonOf(data), recordText(settings)));
}

/** The template workbook of a language, and its file name. */
export async function templateWorkbook(language) {
  return unwrap((await loadCore()).templateWorkbook(String(language ?? '')));
}
export async function templateFileName(language) {
  return (await loadCore()).templateFileName(String(language ?? ''));
}

// ---- PNG encoding of a canvas's pixels

/**
 * The PNG bytes of RGBA pixels (a canvas's `getImageData().data`), encoded by the core:
 * RGB when every pixel is opaque, else RGBA. Returns null when the pixels do not match
 * the size or memory runs out.
 */
export async function encodePng(rgba, width, height) {
  const core = await loadCore();
  const bytes = core.encodePng(toUint8Array(rgba), width, height);
  return bytes ?? null;
}
