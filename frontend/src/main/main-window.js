// The main window: its state record, start-up and the handlers of the generator and
// settings pages. The handlers change the state and call `render`; the view (views.js)
// is the one writer of the DOM. Exports and templates come from exports.js, printing from
// print.js, the secondary windows from windows.js; each is handed what it needs here.
import * as core from '../core-api.js';
import { mark, span } from '../profile.js';
import { createMainView } from './views.js';
import { createOutputs } from './exports.js';
import { createWindowLinks } from './windows.js';
import { errorText, isInputError, issuesOf as issueList, makeUuid, scaleToViewport } from '../page-common.js';
import { printDiagram, startPrintLayout } from './print.js';

const newCustomTypeColor = '#6C86BF';

/** A new state record of the main window (one per window; filled in at start-up). */
function createState() {
  return {
    settings: null,
    draftSettings: null,
    activePage: 'generator',
    sidebarCollapsed: true,
    settingsError: '',
    settingsNotice: '', // a catalogue key, shown in the applied language
    applyingSettings: false,
    switchingLanguage: false,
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
    ownerId: '', // this window's owner id, made once at start-up
  };
}

const deepCopy = (value) => structuredClone(value);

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

function storeSettings(settings) {
  try {
    window.localStorage.setItem(core.settingsStorageKey, core.saveSettings(settings));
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

// ── Start-up ──

/**
 * Starts the main window in `root` on the platform adapter. Resolves with the window's
 * state and its import entry once it is shown.
 */
export async function startMainWindow(root, platform) {
  await core.startCore();
  const state = createState();
  const t = (key, params) => core.translate(key, state.settings.language, params);
  const issuesOf = (error, template) => issueList(error, (text) => t(template, { error: text }));
  state.settings = readStoredSettings();
  state.draftSettings = deepCopy(state.settings);
  state.status = t('等待导入设备清单');
  state.ownerId = makeUuid();

  // Every import and removal takes the next number; a read that finishes after a later
  // import or a removal has started is dropped.
  let importSerial = 0;
  // Why the held file's bytes could not be read, kept to show it again in another language.
  let readFailure = null;

  // ── Preview fitting ──

  const byId = (id) => document.getElementById(id);
  const sizeObserver = typeof ResizeObserver === 'function' ? new ResizeObserver(() => fitPreview()) : null;
  let fitFrame = 0;

  /** Scales the diagram down to fit its viewport, centred; never enlarges it. */
  function fitPreview() {
    span('main: fitting', fitNow);
    mark('main: fitted');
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

  const view = createMainView(root, platform, { previewInserted: observePreviewViewport, layoutChanged: scheduleFit });
  const render = () => view.render(state);
  const deps = { platform, state, render };
  const outputs = createOutputs(deps);
  const windows = createWindowLinks(deps);

  // ── Import ──

  /** The issue of the first of the core's pre-checks a file fails, in the window's language, or null. */
  function preCheckIssues(file) {
    try {
      core.checkImportFile(file, state.settings.language);
      return null;
    } catch (error) {
      if (isInputError(error)) return error.issues;
      throw error;
    }
  }

  async function importFile(chosen) {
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
    const refused = preCheckIssues(state.file);
    if (refused) {
      state.issues = refused;
      render();
      return;
    }
    state.status = t('正在读取并校验设备清单…');
    render();
    try {
      const bytes = new Uint8Array(await chosen.arrayBuffer());
      if (serial !== importSerial) return;
      mark('main: file bytes');
      state.buffer = bytes;
      const data = await core.readDeviceList(bytes, state.settings);
      if (serial !== importSerial) return;
      mark('main: list read');
      state.data = data;
      state.status = t('导入成功，可以生成机柜图');
    } catch (error) {
      if (serial !== importSerial) return;
      if (!state.buffer) readFailure = errorText(error);
      state.issues = issuesOf(error, '处理失败：{error}');
      state.data = null;
    }
    render();
    if (serial === importSerial) windows.readTableWhenIdle();
  }

  /**
   * A file the program was opened with: imported as a chosen one. A file the platform
   * could not read (`error`: missing, a folder, no permission) is reported as a chosen
   * file whose reading failed.
   */
  function importOpenedFile(file, error) {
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
    render();
    windows.readTableWhenIdle();
    return undefined;
  }

  function removeFile() {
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
    render();
    windows.readTableWhenIdle(); // lets the removed workbook's table go
  }

  // ── Language ──

  async function changeLanguage(code) {
    state.switchingLanguage = true;
    render();
    const language = core.normalizeLanguage(code);
    state.settings.language = language;
    state.draftSettings.language = language;
    storeSettings(state.settings);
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
      const refused = preCheckIssues(state.file);
      if (refused) state.issues = refused;
      else if (readFailure !== null) state.issues = [t('处理失败：{error}', { error: readFailure })];
    } else if (readFailure !== null) {
      // A file the program was opened with that could not be read (importOpenedFile).
      state.issues = [t('处理失败：{error}', { error: readFailure })];
    }
    state.switchingLanguage = false;
    state.settingsNotice = sameRecord(state.draftSettings, state.settings) ? '' : '有未应用的修改';
    render();
    await windows.announceLanguage({ owner: state.ownerId, language, html: safeFragment() });
  }

  function safeFragment() {
    try {
      return core.buildPreviewMarkup(state.data, state.settings);
    } catch {
      return '';
    }
  }

  // ── Settings page ──

  function markSettingsDirty() {
    state.settingsError = '';
    state.status = t(state.data ? '设置已修改，点击应用更新预览图' : '设置已修改，点击应用保存');
    state.settingsNotice = '有未应用的修改';
    render();
  }

  async function applyDraftSettings() {
    const draft = state.draftSettings;
    // The numbers as their fields hold them now (a number field reads "" for text it rejects).
    draft.maxU = Number(byId('maxU').value);
    draft.perRow = Number(byId('perRow').value);
    const problems = core.validateSettings(draft);
    if (problems.length > 0) {
      state.settingsError = problems.join('；');
      render();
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
    state.applyingSettings = true;
    render();
    try {
      const data = state.buffer ? await core.readDeviceList(state.buffer, candidate) : null;
      state.settings = candidate;
      state.draftSettings = deepCopy(candidate);
      state.data = data;
      state.issues = [];
      state.settingsError = '';
      state.runtimeError = '';
      state.status = t(data ? '设置已应用，预览图已更新' : '设置已应用，等待导入设备清单');
      state.settingsNotice = '设置已应用并保存';
      storeSettings(state.settings);
    } catch (error) {
      state.settingsError = isInputError(error)
        ? error.issues.join('；')
        : t('应用设置失败：{error}', { error: errorText(error) });
      state.status = t('设置未应用，请检查错误信息');
    } finally {
      state.applyingSettings = false;
      render();
    }
  }

  function resetDraftSettings() {
    state.draftSettings = deepCopy(core.defaultSettings());
    state.draftSettings.language = state.settings.language;
    state.settingsError = '';
    state.status = t(state.data ? '已恢复默认值，点击应用更新预览图' : '已恢复默认值，点击应用保存');
    state.settingsNotice = '有未应用的修改';
    render();
  }

  function addCustomType() {
    if (!Array.isArray(state.draftSettings.customTypes)) state.draftSettings.customTypes = [];
    state.draftSettings.customTypes.push({ name: '', color: newCustomTypeColor });
    markSettingsDirty();
    const names = root.querySelectorAll('#colorList .custom-type-name');
    names[names.length - 1]?.focus();
  }

  function removeCustomType(index) {
    state.draftSettings.customTypes.splice(index, 1);
    markSettingsDirty();
  }

  function changeRackStats(checked) {
    state.settings.showRackStats = checked;
    state.draftSettings.showRackStats = checked;
    storeSettings(state.settings);
    render();
  }

  function showPage(page) {
    state.activePage = page;
    render();
  }

  function toggleSidebar() {
    state.sidebarCollapsed = !state.sidebarCollapsed;
    render();
  }

  // ── Events ──

  function isActivationKey(event) {
    return event.key === 'Enter' || event.key === ' ' || event.key === 'Spacebar';
  }

  /**
   * Binds the window's handlers once on `root`. Every control is found by its id or class
   * when the event arrives, so controls rebuilt by the view need no new binding.
   */
  function bindWindowEvents() {
    root.addEventListener('click', (event) => {
      const target = event.target instanceof Element ? event.target : null;
      if (!target) return;
      const link = target.closest('.platform-download');
      if (link) return outputs.followDownloadLink(event, link);
      const nav = target.closest('.nav-item');
      if (nav) return showPage(nav.dataset.page);
      if (target.closest('#toggleSidebar')) return toggleSidebar();
      if (target.closest('#dropzone')) return byId('fileInput').click();
      if (target.closest('#newFile')) return windows.openEditorWindow(true);
      if (target.closest('#editFile')) return windows.openEditorWindow(false);
      if (target.closest('#removeFile')) return removeFile();
      if (target.closest('#downloadTemplate')) return outputs.downloadTemplateFile();
      if (target.closest('#printDiagram')) return printDiagram(deps);
      const exportButton = target.closest('.export-button');
      if (exportButton) return outputs.exportDiagram(exportButton.dataset.format);
      if (target.closest('#previewViewport')) return windows.openPreviewWindow();
      if (target.closest('#addType')) return addCustomType();
      const remove = target.closest('.remove-type');
      if (remove) return removeCustomType(Number(remove.dataset.removeType));
      if (target.closest('#resetSettings')) return resetDraftSettings();
      if (target.closest('#applySettings')) return applyDraftSettings();
      return undefined;
    });

    root.addEventListener('keydown', (event) => {
      const target = event.target instanceof Element ? event.target : null;
      if (!target || !isActivationKey(event)) return;
      if (target.id === 'dropzone') {
        event.preventDefault();
        byId('fileInput').click();
      } else if (target.id === 'previewViewport') {
        event.preventDefault();
        windows.openPreviewWindow();
      }
    });

    root.addEventListener('change', (event) => {
      const target = event.target;
      if (target.id === 'fileInput') importFile(target.files?.[0] ?? null);
      else if (target.id === 'language') changeLanguage(target.value);
      else if (target.id === 'descriptionMode') {
        state.draftSettings.descriptionMode = target.value;
        markSettingsDirty();
      } else if (target.id === 'showRackStats') changeRackStats(target.checked);
    });

    root.addEventListener('input', (event) => {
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
      root.addEventListener(type, (event) => {
        const zone = dropzoneOf(event);
        if (!zone) return;
        event.preventDefault();
        zone.classList.add('dragging');
      });
    }
    root.addEventListener('dragleave', (event) => {
      const zone = dropzoneOf(event);
      if (!zone) return;
      event.preventDefault();
      zone.classList.remove('dragging');
    });
    root.addEventListener('drop', (event) => {
      const zone = dropzoneOf(event);
      if (!zone) return;
      event.preventDefault();
      zone.classList.remove('dragging');
      importFile(event.dataTransfer?.files?.[0] ?? null);
    });
    platform.refuseStrayFileDrops((target) => target instanceof Element && Boolean(target.closest('#dropzone')));
  }

  window.addEventListener('resize', () => fitPreview());
  bindWindowEvents();
  startPrintLayout(state);
  render();
  platform.onOpenedFile(importOpenedFile, { owner: state.ownerId });
  core.warmUpWhenIdle();
  return { state, importFile };
}
