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

// Lists read or written by the core stay held inside the module: the data object the
// pages get carries its handle under a symbol (not copied by JSON or structuredClone),
// and every drawing passes the handle instead of the data. The last few lists are held;
// reading another releases the oldest, so nothing piles up however often a list is read.
// Data without a held handle crosses as JSON (any character survives the crossing).
const handleKey = Symbol('velmora.diagram');
export const heldLimit = 3;
const held = [];

function holdHandle(core, data, handle) {
  Object.defineProperty(data, handleKey, { value: handle });
  held.push(handle);
  while (held.length > heldLimit) core.releaseDiagram(held.shift());
  return data;
}

/** DiagramData from the core's JSON answer `{ok, handle, value}`; racks share the device objects. */
function takeDiagram(core, text) {
  const answer = JSON.parse(text);
  const data = unwrap(answer);
  for (const rack of data.racks) rack.devices = rack.devices.map((i) => data.devices[i]);
  return holdHandle(core, data, answer.handle);
}

const packedTexts = new TextDecoder('utf-8', { ignoreBOM: true });

/**
 * DiagramData from the core's packed answer (laid out in diagram_crossing.hpp), built as
 * JSON.parse would build it; a text answer is JSON.
 */
function takePackedDiagram(core, answer) {
  if (typeof answer === 'string') return takeDiagram(core, answer);
  try {
    const memory = core.HEAPU8;
    const split = (at, length) => (length > 0 ? packedTexts.decode(memory.subarray(at, at + length)).split('\0') : []);
    const ascii = split(answer.texts, answer.textsLength);
    const wide = split(answer.wideTexts, answer.wideTextsLength);
    const text = (i) => (i >= 0 ? ascii[i] : wide[-1 - i]);
    const n = new Int32Array(memory.buffer, answer.numbers, answer.numbersLength);
    const devices = [];
    let k = 3;
    for (let i = 0; i < n[0]; i++, k += 9) {
      devices.push({
        type: text(n[k]), name: text(n[k + 1]), rack: text(n[k + 2]), start: n[k + 6], end: n[k + 7],
        description: text(n[k + 3]), model: text(n[k + 4]), serial: text(n[k + 5]), sourceRow: n[k + 8],
      });
    }
    const racks = [];
    for (let r = 0; r < n[1]; r++) {
      const name = text(n[k++]);
      const count = n[k++];
      const rackDevices = [];
      for (let j = 0; j < count; j++) rackDevices.push(devices[n[k + j]]);
      k += count;
      racks.push({ name, devices: rackDevices });
    }
    const types = [];
    for (let i = 0; i < n[2]; i++) types.push(text(n[k++]));
    return holdHandle(core, { devices, racks, types }, answer.handle);
  } finally {
    core.releasePackedDiagram();
  }
}

/** The handle of a held list, or null. */
export function heldHandle(data) {
  const handle = data?.[handleKey];
  return handle !== undefined && held.includes(handle) ? handle : null;
}

/** How many lists the module holds now (the facade's and any it has not released). */
export async function heldDiagramCount() {
  return (await loadCore()).heldDiagramCount();
}

/**
 * A DiagramData as JSON text for the core: devices with their nine fields, racks naming
 * their devices by index in `devices` (or carrying them when they are not there), types.
 */
export function diagramJson(data) {
  const list = (v) => (Array.isArray(v) ? v : []);
  const text = (v) => (v === undefined || v === null ? '' : String(v));
  const number = (v) => (Number.isFinite(Number(v)) ? Math.trunc(Number(v)) : 0);
  const device = (d) => ({
    type: text(d?.type), name: text(d?.name), rack: text(d?.rack), start: number(d?.start), end: number(d?.end),
    description: text(d?.description), model: text(d?.model), serial: text(d?.serial), sourceRow: number(d?.sourceRow),
  });
  const devices = list(data?.devices);
  const index = new Map(devices.map((d, i) => [d, i]));
  return JSON.stringify({
    devices: devices.map(device),
    racks: list(data?.racks).map((rack) => ({
      name: text(rack?.name),
      devices: list(rack?.devices).map((d) => (index.has(d) ? index.get(d) : device(d))),
    })),
    types: list(data?.types).map(text),
  });
}

/** What a drawing binding takes: the held handle, or the JSON text. */
export function diagramArgument(data) {
  return heldHandle(data) ?? diagramJson(data);
}

/** The HTML fragment of the rack diagram; the empty text when no data is held. */
export async function buildPreviewMarkup(data, settings) {
  if (!data) return '';
  const core = await loadCore();
  return unwrap(core.buildPreviewMarkup(diagramArgument(data), JSON.stringify(settings)));
}

/** The same, synchronously, once the core is loaded (`core` from loadCore). */
export function buildPreviewMarkupWith(core, data, settings) {
  if (!data) return '';
  return unwrap(core.buildPreviewMarkup(diagramArgument(data), JSON.stringify(settings)));
}

/** The .docx bytes of the diagram, one rack per A4 page. */
export async function generateWordDocument(data, settings) {
  const core = await loadCore();
  return unwrap(core.generateWordDocument(diagramArgument(data), JSON.stringify(settings)));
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
  const drawn = unwrap(core.drawPngDiagram(diagramArgument(data), JSON.stringify(settings), surface));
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
  return unwrap(core.generateSvgDiagram(diagramArgument(data), JSON.stringify(settings), measurer));
}

/** One SVG document per rack: title, the rack's summary and legend, the rack; for printing. */
export async function generateSvgRackPages(data, settings, measurer) {
  const core = await loadCore();
  return unwrap(core.generateSvgRackPages(diagramArgument(data), JSON.stringify(settings), measurer));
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
    /**
     * The import's checks of a chosen file before its bytes are read (an .xlsx name in any
     * case, at most 20 MB, not empty); throws InputError with the issue in the language.
     */
    checkImportFile(name, size, language) {
      unwrap(core.checkImportFile(String(name ?? ''), Number(size) || 0, textOf(language)));
    },
    /** Validated DiagramData {devices, racks, types}; throws InputError with every issue. */
    readDeviceList(bytes, settings) {
      return takePackedDiagram(core, core.readDeviceListPacked(toUint8Array(bytes), recordText(settings)));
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

/**
 * How the editor shows each heading of a table, in order: `{ uColumn, required }` by the
 * heading's canonical column (start and end U; the five required columns). `core` from loadCore.
 */
export function tableColumnsWith(core, headers) {
  return JSON.parse(core.tableColumnsJson(jsonOf(Array.isArray(headers) ? headers.map((h) => String(h ?? '')) : [])));
}

export async function tableColumns(headers) {
  return tableColumnsWith(await loadCore(), headers);
}

/** The device sheet (or else the first sheet) of workbook bytes as a device table; throws InputError. */
export async function readDeviceTable(bytes, language = 'zh-CN') {
  return JSON.parse(unwrap((await loadCore()).readDeviceTable(toUint8Array(bytes), String(language ?? ''))));
}

/** Writes a device table as a validated workbook: `{bytes, data}`; throws InputError. */
export async function writeDeviceTable(table, settings) {
  const core = await loadCore();
  const result = unwrap(core.writeDeviceTable(jsonOf(table), recordText(settings)));
  return { bytes: result.bytes, data: takePackedDiagram(core, result.data) };
}

/** The bytes of the Excel drawing workbook; throws InputError for invalid settings. */
export async function generateExcelDiagram(data, settings) {
  const core = await loadCore();
  return unwrap(core.generateExcelDiagram(heldHandle(data) ?? jsonOf(data), recordText(settings)));
}

/**
 * Runs the heavy paths once on the small template list: the engine compiles a function
 * of the module when it is first called, so without this the user's first import, first
 * fragment, first table and first exports would pay for compiling them. Nothing is kept.
 */
export async function warmUp() {
  const core = await loadCore();
  const settings = core.defaultSettingsJson();
  const bytes = unwrap(core.templateWorkbook('zh-CN'));
  const answer = core.readDeviceListPacked(bytes, settings);
  core.releasePackedDiagram();
  if (typeof answer === 'string') return;
  try {
    core.buildPreviewMarkup(answer.handle, settings);
    core.readDeviceTable(bytes, 'zh-CN');
    core.generateWordDocument(answer.handle, settings);
    core.generateExcelDiagram(answer.handle, settings);
  } finally {
    core.releaseDiagram(answer.handle);
  }
  // The PNG encoder, on a small image like a drawing: runs of equal rows, rows that differ
  // from the one above in places (labels), and rows that differ everywhere.
  const width = 512;
  const rows = 512;
  const pixels = new Uint8Array(width * rows * 4).fill(255);
  for (let y = 0; y < rows; y++) {
    for (let x = 0; x < width; x++) {
      const at = (y * width + x) * 4;
      if (y % 64 === 0) pixels.fill((x * 7 + y) & 255, at, at + 3);
      else if ((y & 7) < 4 && ((x >> 5) + (y >> 3)) % 4 === 0) pixels.fill((x * 13 + y * 5) & 255, at, at + 3);
    }
  }
  const encoder = createPngEncoderWith(core, width, rows);
  encoder.addRows(pixels, rows);
  encoder.finish();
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
  try {
    return unwrap(core.encodePng(toUint8Array(rgba), width, height));
  } catch {
    return null;
  }
}

/**
 * An encoder of an opaque image given a band of rows at a time (`core` from loadCore):
 * addRows(rgba, rows) with a canvas's getImageData().data of those rows → boolean;
 * finish() → the PNG bytes (RGB) or null. Only one band is held at a time.
 */
export function createPngEncoderWith(core, width, height) {
  const encoder = new core.PngBandEncoder(width, height);
  let open = true;
  const close = () => {
    if (open) encoder.delete();
    open = false;
  };
  return {
    addRows(rgba, rows) {
      if (!open) return false;
      if (encoder.addRows(toUint8Array(rgba), rows)) return true;
      close();
      return false;
    },
    finish() {
      if (!open) return null;
      try {
        return encoder.finish() ?? null;
      } finally {
        close();
      }
    },
  };
}
