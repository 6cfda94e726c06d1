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
