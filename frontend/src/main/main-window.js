// The main window: its state record, start-up, rendering and the handlers of the
// generator and settings pages. Markup comes from views.js; exports and templates from
// exports.js; the secondary windows from windows.js.
import { platform, inShell } from '../platform.js';
import * as core from '../core-api.js';
import { span } from '../profile.js';
import * as views from './views.js';
import { downloadLinks, downloadTemplateFile, exportDiagram, openDownloadLink } from './exports.js';
import { announceLanguage, openEditorWindow, openPreviewWindow, startWindowMessaging } from './windows.js';
import { errorText, isInputError, issuesOf as issueList, makeUuid, scaleToViewport } from '../page-common.js';
import { printDiagram, startPrintLayout } from './print.js';

const maxFileBytes = 20 * 1024 * 1024;
const newCustomTypeColor = '#6C86BF';

/** The main window's state (one per window; filled in at start-up). */
export const state = {
  settings: null,
  draftSettings: null,
  activePage: 'generator',
  sidebarCollapsed: true,
  settingsError: '',
  file: null, // { name, size, source } — a new object for every import
  // Advanced by every import, every removal and every file an editor makes for a new
  // list; an editor remembers it to tell whether the file is still the one it opened on.
  fileChange: 0,
  buffer: null, // Uint8Array
  data: null,
  edited: false,
  issues: [],
  runtimeError: '',
  status: '',
  busy: false,
};

/** This window's owner id, made once at start-up. */
export let ownerId = '';

let sizeObserver = null;
let fitFrame = 0;
// Every import and removal takes the next number; a read that finishes after a later
// import or a removal has started is dropped.
let importSerial = 0;
// Why the held file's bytes could not be read, kept to show it again in another language.
let readFailure = null;

const byId = (id) => document.getElementById(id);
const t = (key, params) => core.translate(key, state.settings.language, params);
const deepCopy = (value) => structuredClone(value);

/** What exports.js and windows.js need of this window. */
export const ctx = {
  state,
  get ownerId() {
    return ownerId;
  },
  t,
  setStatus,
  setBusy,
  refreshStatus,
  refreshView,
  buildPreviewFragment: () => core.buildPreviewMarkup(state.data, state.settings),
};

// ── Storage ──

function readStoredSettings() {
  let text = null;
  try {
    text = window.localStorage.getItem(core.settingsStorageKey);
  } catch {
    text = null;
  }
  return core.loadSettings(text);
}

function storeSettings() {
  try {
    window.localStorage.setItem(core.settingsStorageKey, core.saveSettings(state.settings));
  } catch {
    // Storage may be full or switched off; the settings then last for this session only.
  }
}

/** True when two JSON-like values are equal as whole records. */
function sameRecord(a, b) {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const keysA = Object.keys(a);
  const keysB = Object.keys(b);
  return keysA.length === keysB.length && keysA.every((k) => Object.hasOwn(b, k) && sameRecord(a[k], b[k]));
}

/** Sets a colour under any type name, "__proto__" included, as an ordinary key. */
function setColor(colors, name, color) {
  Object.defineProperty(colors, name, { value: color, enumerable: true, writable: true, configurable: true });
}

function issuesOf(error, template) {
  return issueList(error, (text) => t(template, { error: text }));
}

// ── Start-up ──

export async function startMainWindow() {
  await core.startCore();
  state.settings = readStoredSettings();
  state.draftSettings = deepCopy(state.settings);
  state.status = t('等待导入设备清单');
  sizeObserver = typeof ResizeObserver === 'function' ? new ResizeObserver(() => fitPreview()) : null;
  ownerId = makeUuid();
  startWindowMessaging(ctx);
  window.addEventListener('resize', () => fitPreview());
  bindWindowEvents(byId('app'));
  startPrintLayout(state);
  renderMainWindow();
  platform.onOpenedFile(importOpenedFile);
  core.warmUpWhenIdle();
}

// ── Rendering ──

export function renderMainWindow() {
  document.documentElement.lang = state.settings.language;
  document.title = views.productName;
  if (inShell) platform.setWindowTitle(views.productName).catch(() => {});
  byId('app').innerHTML = views.mainWindowMarkup(state, downloadLinks());
  showPage(state.activePage);
  observePreviewViewport();
  setBusy(state.busy);
}

export function refreshView() {
  byId('showRackStats').checked = core.isRackStatsShown(state.settings);
  const summary = byId('fileSummary');
  summary.innerHTML = views.fileSummary(state);
  summary.classList.toggle('hidden', !state.file);
  byId('colorList').innerHTML = views.buildColorList(state);
  byId('settingsError').textContent = state.settingsError;
  const body = span('main: preview markup', () => views.buildPreviewBody(state));
  span('main: preview insertion', () => {
    byId('previewBody').innerHTML = body;
  });
  observePreviewViewport();
  byId('previewCount').textContent = views.previewCount(state);
  refreshStatus();
  setBusy(state.busy);
}

export function refreshStatus() {
  byId('statusContent').innerHTML = views.statusContent(state);
  document.querySelector('.status-dot')?.classList.toggle('error', views.hasStatusError(state));
}

export function setStatus(text) {
  state.status = text;
  refreshStatus();
}

/** The busy rule: only the language, the template, the statistics option and the exports follow it. */
export function setBusy(flag) {
  state.busy = flag;
  for (const id of ['language', 'downloadTemplate', 'showRackStats']) {
    const control = byId(id);
    if (control) control.disabled = flag;
  }
  const exportBlocked = flag || !state.data || state.issues.length > 0;
  for (const button of document.querySelectorAll('.export-button, #printDiagram')) button.disabled = exportBlocked;
}

// ── Preview fitting ──

/** Scales the diagram down to fit its viewport, centred; never enlarges it. */
export function fitPreview() {
  span('main: fitting', fitNow);
}

// The content's own transform does not change its layout size, so it is measured as it
// stands (nothing is undone first), and only values that differ are written back: a fit
// that changes nothing invalidates nothing.
function fitNow() {
  const viewport = byId('previewViewport');
  const stage = byId('previewStage');
  const content = byId('previewContent');
  if (!viewport || !stage || !content) return;
  scaleToViewport(viewport, stage, content);
}

function scheduleFit() {
  // Where the size observer runs, it fits after every layout that changes a size.
  if (fitFrame || sizeObserver) return;
  fitFrame = requestAnimationFrame(() => {
    fitFrame = 0;
    fitPreview();
  });
}

// The observer reports the viewport and the content once they are laid out, so the fit
// reads sizes that are already computed instead of forcing a layout of its own.
function observePreviewViewport() {
  if (!sizeObserver) return;
  sizeObserver.disconnect();
  for (const id of ['previewViewport', 'previewContent']) {
    const element = byId(id);
    if (element) sizeObserver.observe(element);
  }
}

// ── Pages and sidebar ──

function showPage(page) {
  state.activePage = page;
  byId('generatorPage').hidden = page !== 'generator';
  byId('settingsPage').hidden = page !== 'settings';
  byId('pageTitle').textContent = page === 'settings' ? t('设置') : views.productName;
  for (const button of document.querySelectorAll('.nav-item')) {
    const active = button.dataset.page === page;
    button.classList.toggle('active', active);
    if (active) button.setAttribute('aria-current', 'page');
    else button.removeAttribute('aria-current');
  }
  if (page === 'generator') scheduleFit();
}

function toggleSidebar() {
  state.sidebarCollapsed = !state.sidebarCollapsed;
  document.querySelector('.shell').classList.toggle('sidebar-collapsed', state.sidebarCollapsed);
  const toggle = byId('toggleSidebar');
  const texts = views.toggleTexts(state);
  toggle.setAttribute('aria-expanded', texts.expanded);
  toggle.setAttribute('aria-label', texts.label);
  toggle.setAttribute('title', texts.title);
  scheduleFit();
}

// ── Import ──

/** The message key of the first pre-check a file fails, or null. */
function preCheckFailure(file) {
  if (!file.name.toLowerCase().endsWith('.xlsx')) return '请选择 .xlsx 格式的 Excel 文件。';
  if (file.size > maxFileBytes) return '文件超过 20 MB，请拆分设备清单后重试。';
  if (file.size === 0) return '文件为空，请重新选择。';
  return null;
}

export async function importFile(chosen) {
  if (!chosen) return;
  const serial = ++importSerial;
  Object.assign(state, {
    file: { name: chosen.name, size: chosen.size, source: chosen },
    fileChange: state.fileChange + 1,
    data: null,
    edited: false,
    issues: [],
    runtimeError: '',
    settingsError: '',
    buffer: null,
  });
  readFailure = null;
  const failure = preCheckFailure(state.file);
  if (failure) {
    state.issues = [t(failure)];
    refreshView();
    return;
  }
  setStatus(t('正在读取并校验设备清单…'));
  try {
    const bytes = new Uint8Array(await chosen.arrayBuffer());
    if (serial !== importSerial) return;
    state.buffer = bytes;
    const data = await core.readDeviceList(bytes, state.settings);
    if (serial !== importSerial) return;
    state.data = data;
    state.status = t('导入成功，可以生成机柜图');
  } catch (error) {
    if (serial !== importSerial) return;
    if (!state.buffer) readFailure = errorText(error);
    state.issues = issuesOf(error, '处理失败：{error}');
    state.data = null;
  }
  refreshView();
}

/**
 * The file the desktop program was started with: imported as a chosen one. A file the
 * shell could not read (`error`: missing, a folder, no permission) is reported as a
 * chosen file whose reading failed.
 */
export function importOpenedFile(file, error) {
  if (error == null) return importFile(file);
  importSerial += 1;
  readFailure = `${file.name}: ${error}`;
  Object.assign(state, {
    file: null,
    buffer: null,
    data: null,
    edited: false,
    issues: [t('处理失败：{error}', { error: readFailure })],
    runtimeError: '',
    settingsError: '',
  });
  refreshView();
  return undefined;
}

export function removeFile() {
  importSerial += 1;
  readFailure = null;
  Object.assign(state, {
    file: null,
    fileChange: state.fileChange + 1,
    buffer: null,
    data: null,
    edited: false,
    issues: [],
    runtimeError: '',
    settingsError: '',
    status: t('等待导入设备清单'),
  });
  byId('fileInput').value = '';
  refreshView();
}

// ── Language ──

export async function changeLanguage(code) {
  byId('language').disabled = true;
  const language = core.normalizeLanguage(code);
  state.settings.language = language;
  state.draftSettings.language = language;
  storeSettings();
  state.runtimeError = '';
  state.settingsError = '';
  state.status = t(state.data ? '导入成功，可以生成机柜图' : '等待导入设备清单');
  if (state.buffer) {
    const serial = importSerial;
    const buffer = state.buffer;
    // An import, a removal or an applied edit that lands while the bytes are re-read
    // replaces them; its result stands and this late one is dropped.
    const current = () => serial === importSerial && state.buffer === buffer;
    try {
      const data = await core.readDeviceList(buffer, state.settings);
      if (current()) {
        state.data = data;
        state.issues = [];
      }
    } catch (error) {
      if (current()) state.issues = issuesOf(error, '处理失败：{error}');
    }
  } else if (state.file) {
    const failure = preCheckFailure(state.file);
    if (failure) state.issues = [t(failure)];
    else if (readFailure !== null) state.issues = [t('处理失败：{error}', { error: readFailure })];
  } else if (readFailure !== null) {
    // A file the program was started with that could not be read (importOpenedFile).
    state.issues = [t('处理失败：{error}', { error: readFailure })];
  }
  renderMainWindow();
  if (!sameRecord(state.draftSettings, state.settings)) byId('settingsNotice').textContent = t('有未应用的修改');
  await announceLanguage(ctx, { owner: ownerId, language, html: safeFragment() });
}

function safeFragment() {
  try {
    return core.buildPreviewMarkup(state.data, state.settings);
  } catch {
    return '';
  }
}

// ── Settings page ──

export function markSettingsDirty() {
  state.settingsError = '';
  state.status = t(state.data ? '设置已修改，点击应用更新预览图' : '设置已修改，点击应用保存');
  byId('settingsError').textContent = '';
  byId('settingsNotice').textContent = t('有未应用的修改');
  refreshStatus();
}

function rebuildColorList() {
  byId('colorList').innerHTML = views.buildColorList(state);
}

function showSettingsError(text) {
  state.settingsError = text;
  byId('settingsError').textContent = text;
}

export async function applyDraftSettings() {
  const draft = state.draftSettings;
  draft.maxU = Number(byId('maxU').value);
  draft.perRow = Number(byId('perRow').value);
  const problems = core.validateSettings(draft);
  if (problems.length > 0) {
    showSettingsError(problems.join('；'));
    refreshStatus();
    return;
  }
  const candidate = deepCopy(draft);
  for (const type of state.settings.customTypes ?? []) {
    if (type && typeof type.name === 'string' && Object.hasOwn(candidate.colors, type.name)) {
      delete candidate.colors[type.name];
    }
  }
  candidate.customTypes = (candidate.customTypes ?? []).map((type) => {
    const name = String(type.name).trim();
    setColor(candidate.colors, name, type.color);
    return { name, color: type.color };
  });
  const applyButton = byId('applySettings');
  applyButton.disabled = true;
  try {
    const data = state.buffer ? await core.readDeviceList(state.buffer, candidate) : null;
    state.settings = candidate;
    state.draftSettings = deepCopy(candidate);
    state.data = data;
    state.issues = [];
    state.settingsError = '';
    state.runtimeError = '';
    state.status = t(data ? '设置已应用，预览图已更新' : '设置已应用，等待导入设备清单');
    storeSettings();
    refreshView();
    byId('settingsNotice').textContent = t('设置已应用并保存');
  } catch (error) {
    const text = isInputError(error)
      ? error.issues.join('；')
      : t('应用设置失败：{error}', { error: errorText(error) });
    showSettingsError(text);
    state.status = t('设置未应用，请检查错误信息');
    refreshStatus();
  } finally {
    byId('applySettings').disabled = false;
  }
}

export function resetDraftSettings() {
  state.draftSettings = deepCopy(core.defaultSettings());
  state.draftSettings.language = state.settings.language;
  state.settingsError = '';
  state.status = t(state.data ? '已恢复默认值，点击应用更新预览图' : '已恢复默认值，点击应用保存');
  byId('maxU').value = String(state.draftSettings.maxU);
  byId('perRow').value = String(state.draftSettings.perRow);
  byId('descriptionMode').value = core.getDescriptionMode(state.draftSettings);
  rebuildColorList();
  byId('settingsError').textContent = '';
  byId('settingsNotice').textContent = t('有未应用的修改');
  refreshStatus();
}

function addCustomType() {
  if (!Array.isArray(state.draftSettings.customTypes)) state.draftSettings.customTypes = [];
  state.draftSettings.customTypes.push({ name: '', color: newCustomTypeColor });
  rebuildColorList();
  const names = document.querySelectorAll('#colorList .custom-type-name');
  names[names.length - 1]?.focus();
  markSettingsDirty();
}

function removeCustomType(index) {
  state.draftSettings.customTypes.splice(index, 1);
  rebuildColorList();
  markSettingsDirty();
}

function changeRackStats(checked) {
  state.settings.showRackStats = checked;
  state.draftSettings.showRackStats = checked;
  storeSettings();
  refreshView();
}

// ── Events ──

function isActivationKey(event) {
  return event.key === 'Enter' || event.key === ' ' || event.key === 'Spacebar';
}

/**
 * Binds the window's handlers once on the `app` element. Every control is found by its
 * id or class when the event arrives, so controls rebuilt by a refresh need no new
 * binding.
 */
function bindWindowEvents(app) {
  app.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target : null;
    if (!target) return;
    const link = target.closest('.platform-download');
    if (link) {
      // In the browser the links are ordinary links to the release archives.
      if (inShell) {
        event.preventDefault();
        openDownloadLink(ctx, link);
      }
      return;
    }
    const nav = target.closest('.nav-item');
    if (nav) return showPage(nav.dataset.page);
    if (target.closest('#toggleSidebar')) return toggleSidebar();
    if (target.closest('#dropzone')) return byId('fileInput').click();
    if (target.closest('#newFile')) return openEditorWindow(ctx, true);
    if (target.closest('#editFile')) return openEditorWindow(ctx, false);
    if (target.closest('#removeFile')) return removeFile();
    if (target.closest('#downloadTemplate')) return downloadTemplateFile(ctx);
    if (target.closest('#printDiagram')) return printDiagram(ctx);
    const exportButton = target.closest('.export-button');
    if (exportButton) return exportDiagram(ctx, exportButton.dataset.format);
    if (target.closest('#previewViewport')) return openPreviewWindow(ctx);
    if (target.closest('#addType')) return addCustomType();
    const remove = target.closest('.remove-type');
    if (remove) return removeCustomType(Number(remove.dataset.removeType));
    if (target.closest('#resetSettings')) return resetDraftSettings();
    if (target.closest('#applySettings')) return applyDraftSettings();
    return undefined;
  });

  app.addEventListener('keydown', (event) => {
    const target = event.target instanceof Element ? event.target : null;
    if (!target || !isActivationKey(event)) return;
    if (target.id === 'dropzone') {
      event.preventDefault();
      byId('fileInput').click();
    } else if (target.id === 'previewViewport') {
      event.preventDefault();
      openPreviewWindow(ctx);
    }
  });

  app.addEventListener('change', (event) => {
    const target = event.target;
    if (target.id === 'fileInput') importFile(target.files?.[0] ?? null);
    else if (target.id === 'language') changeLanguage(target.value);
    else if (target.id === 'descriptionMode') {
      state.draftSettings.descriptionMode = target.value;
      markSettingsDirty();
    } else if (target.id === 'showRackStats') changeRackStats(target.checked);
  });

  app.addEventListener('input', (event) => {
    const target = event.target;
    const draft = state.draftSettings;
    if (target.id === 'maxU' || target.id === 'perRow') {
      draft[target.id] = Number(target.value);
    } else if (target.classList.contains('color-input')) {
      if (!draft.colors || typeof draft.colors !== 'object' || Array.isArray(draft.colors)) draft.colors = {};
      setColor(draft.colors, target.dataset.type, target.value);
    } else if (target.classList.contains('custom-type-name')) {
      draft.customTypes[Number(target.dataset.customIndex)].name = target.value;
    } else if (target.classList.contains('custom-type-color')) {
      draft.customTypes[Number(target.dataset.customIndex)].color = target.value;
    } else {
      return;
    }
    markSettingsDirty();
  });

  const dropzoneOf = (event) => (event.target instanceof Element ? event.target.closest('#dropzone') : null);
  for (const type of ['dragenter', 'dragover']) {
    app.addEventListener(type, (event) => {
      const zone = dropzoneOf(event);
      if (!zone) return;
      event.preventDefault();
      zone.classList.add('dragging');
    });
  }
  app.addEventListener('dragleave', (event) => {
    const zone = dropzoneOf(event);
    if (!zone) return;
    event.preventDefault();
    zone.classList.remove('dragging');
  });
  app.addEventListener('drop', (event) => {
    const zone = dropzoneOf(event);
    if (!zone) return;
    event.preventDefault();
    zone.classList.remove('dragging');
    importFile(event.dataTransfer?.files?.[0] ?? null);
  });
  if (!inShell) refuseStrayFileDrops();
}

/**
 * In a plain browser a file dropped outside the drop zone would be opened in place of
 * the page, losing the held list and unapplied settings: file drags are refused
 * everywhere but the drop zone. (The desktop program captures dropped files itself.)
 */
function refuseStrayFileDrops() {
  const carriesFiles = (event) => Array.from(event.dataTransfer?.types ?? []).includes('Files');
  const inDropzone = (event) => event.target instanceof Element && event.target.closest('#dropzone');
  for (const type of ['dragenter', 'dragover', 'drop']) {
    window.addEventListener(type, (event) => {
      if (!carriesFiles(event) || inDropzone(event)) return;
      event.preventDefault();
      if (type !== 'drop') event.dataTransfer.dropEffect = 'none';
    });
  }
}
