// What the pages take from the core, in one place. The core is one WebAssembly module
// behind the facade ./core/velmora.js; once `startCore` has resolved, the small pure
// functions used while building markup (translation, escaping, colours, settings rules)
// are called synchronously, and the heavy ones (reading workbooks, generating files)
// through the facade's asynchronous functions.
import * as facade from './core/velmora.js';
import { whenIdle } from './idle.js';
import { span, spanAsync } from './profile.js';

export { InputError } from './core/velmora.js';

let mod = null;
let dl = null;

const json = (value) => JSON.stringify(value ?? null);

/** Loads the core once; every synchronous function below needs it. */
export async function startCore() {
  mod = await facade.loadCore();
  dl = await facade.deviceListCore();
  return mod;
}

/** Lets the core compile its heavy paths while the window waits for the user (main window). */
export function warmUpWhenIdle() {
  whenIdle(() => facade.warmUp().catch(() => {}), { timeout: 3000 });
}

/** The program's one version number. */
export const version = () => mod.version();
/** The address of the maker's web host (release archives, template copies). */
export const webHost = () => mod.webHost();

/** A catalogue text in the language with its placeholders filled. */
export const translate = (key, language, params = {}) => dl.translate(key, language, params);
export const normalizeLanguage = (code) => dl.normalizeLanguage(code);

// ── Settings rules ──
export const defaultSettings = () => dl.defaultSettings();
export const validateSettings = (settings) => dl.validateSettings(settings);
/** The start-up record from the stored text (null when nothing is stored). */
export const loadSettings = (storedText) => dl.loadSettings(storedText);
/** The text to store for a record. */
export const saveSettings = (settings) => dl.saveSettings(settings);
export const isRackStatsShown = (settings) => dl.isRackStatsShown(settings);
export const getDescriptionMode = (settings) => dl.getDescriptionMode(settings);
export const settingsStorageKey = 'rack-settings';

// ── Types and colours ──
/** The seven standard types with their colours, in order: [{ name, color }]. */
export const defaultTypeColors = () =>
  Object.entries(dl.vocabulary.defaultTypeColors).map(([name, color]) => ({ name, color }));
export const resolveTypeColor = (type, colors) => dl.resolveTypeColor(type, colors);
export const canonicalType = (type) => dl.canonicalType(type);
export const localizeType = (type, language) => dl.localizeType(type, language);
/** The name of a sheet ("equipment", "diagram" or "details") in the language. */
export const sheetName = (key, language) => dl.sheetName(key, language);

// ── Markup ──
export const escapeHtml = (text) => mod.escapeHtml(String(text ?? ''));
// The last fragment built, by its data (read lists are never changed in place: every
// import, edit or re-read makes a new object) and the settings' JSON: the main window,
// the enlarged preview and the language broadcast share one build.
let lastFragment = { data: null, settings: '', markup: '' };

/** The preview fragment; the empty text without data. Throws InputError for invalid settings. */
export function buildPreviewMarkup(data, settings) {
  if (!data) return '';
  const settingsText = json(settings);
  if (lastFragment.data === data && lastFragment.settings === settingsText) return lastFragment.markup;
  const markup = span('core: preview fragment', () => facade.buildPreviewMarkupWith(mod, data, settings));
  lastFragment = { data, settings: settingsText, markup };
  return markup;
}

// ── Device lists, tables and exports ──
/** The import's checks of a chosen file ({ name, size }) before it is read; throws InputError in the language. */
export const checkImportFile = (file, language) => dl.checkImportFile(file.name, file.size, language);
/** DiagramData of workbook bytes under the settings; throws InputError. */
export const readDeviceList = async (bytes, settings) => span('core: read device list', () => dl.readDeviceList(bytes, settings));
export const newDeviceTable = (language) => facade.newDeviceTable(language);
/** How the editor shows each heading: [{ uColumn, required }], by its canonical column. */
export const tableColumns = (headers) => facade.tableColumnsWith(mod, headers);
export const readDeviceTable = (bytes, language) => spanAsync('core: read device table', () => facade.readDeviceTable(bytes, language));
export const writeDeviceTable = (table, settings) => spanAsync('core: write device table', () => facade.writeDeviceTable(table, settings));
export const generateExcelDiagram = (data, settings) => spanAsync('core: Excel', () => facade.generateExcelDiagram(data, settings));

/** The Word document's bytes; its generator is loaded when first used. */
export async function generateWordDocument(data, settings) {
  return spanAsync('core: Word', () => facade.generateWordDocument(data, settings));
}

/**
 * The PNG image's bytes, drawn on a page canvas; the canvas surface is loaded when first
 * used. `options.encoder` ('canvas', 'core' or 'auto') chooses the PNG encoder (png-canvas.js).
 */
export async function generatePngDiagram(data, settings, options = {}) {
  const { exportPng } = await import('./png-canvas.js');
  return spanAsync('PNG: draw and encode', () => exportPng(data, settings, options));
}

// ── Vector output ──
let measureContext = null;
/** Texts measured on a canvas of the page, as the PNG's canvas measures them. */
function canvasMeasurer() {
  if (!measureContext) {
    const canvas = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(1, 1) : document.createElement('canvas');
    measureContext = canvas.getContext('2d');
  }
  let font = '';
  return {
    measureText(text, cssFont) {
      if (cssFont !== font) measureContext.font = font = cssFont;
      return measureContext.measureText(text).width;
    },
  };
}

/** The SVG image of the diagram (a text). */
export const generateSvgDiagram = (data, settings) => facade.generateSvgDiagram(data, settings, canvasMeasurer());

/** One SVG document per rack for the print layout, synchronously (a print may start at any moment). */
export function buildRackPrintPages(data, settings) {
  if (!data) return [];
  return facade.unwrap(mod.generateSvgRackPages(facade.diagramArgument(data), json(settings), canvasMeasurer()));
}
