// The table editor window: its state, start-up, rendering, editing, paging, saving as a
// workbook and applying the table to the main window's diagram.
import { platform, inShell } from '../platform.js';
import * as core from '../core-api.js';
import { span } from '../profile.js';
import { deviceListCore } from '../core/velmora.js';
import { isValidToken, readWindowAddress } from '../window-link.js';
import { joinAsEditor } from '../secondary-link.js';
import { errorText, issuesOf as issueList, spreadsheetType } from '../page-common.js';
import * as views from './views.js';

const uColumns = new Set(['开始U位', '结束U位']);

/** The editor's state (one per window). */
export const state = {
  table: null, // { sourceSheetName, headers, rows } — rows changed in place
  settings: null,
  fileName: '',
  isNew: false,
  page: 0,
  busy: false,
  dirty: false,
};

let address = { token: null, language: '', owner: '', mode: '' };
let link = null; // { sendApply(table) }
let applyPending = false;
// Every change of the grid takes the next number; an apply remembers the number of the
// table it sent, so edits typed while it was waiting stay unapplied after its answer.
let editSerial = 0;
let sentSerial = 0;
let dl = null; // the device-list core (vocabulary, headers, sheet names)

const app = () => document.getElementById('editorApp');
const byId = (id) => document.getElementById(id);
const t = (key, params) => core.translate(key, state.settings.language, params);

function issuesOf(error) {
  return issueList(error, (text) => t('操作失败：{error}', { error: text }));
}

function setTitles() {
  const title = views.editorTitle(t, state.isNew);
  document.documentElement.lang = state.settings.language;
  document.title = title;
  if (inShell) platform.setWindowTitle(title).catch(() => {});
}

// ── Start-up ──

/** Runs once when the page loads. */
export async function startEditor() {
  try {
    await core.startCore();
    dl = await deviceListCore();
  } catch (error) {
    // Without the core there is no catalogue: the text stays in its source language.
    app().textContent = `无法打开编辑窗口：${errorText(error)}`;
    return;
  }
  address = readWindowAddress();
  state.settings = { language: core.normalizeLanguage(address.language) };
  state.isNew = address.mode === 'new';
  try {
    setTitles();
    if (!isValidToken(address.token)) {
      app().textContent = t('编辑链接无效，请从主窗口重新打开。');
      return;
    }
    app().innerHTML = views.messageOnlyMarkup(t('正在读取设备清单…'), false);
    bindEvents(app());
    link = await joinAsEditor({
      token: address.token,
      owner: address.owner,
      onInit: initialise,
      onResult: takeResult,
      onLanguage: changeLanguage,
    });
  } catch (error) {
    app().textContent = t('无法打开编辑窗口：{error}', { error: errorText(error) });
  }
}

/** The main window's answer to "ready": the table to edit, or why it could not be read. */
function initialise(payload) {
  if (typeof payload.error === 'string') {
    state.table = null;
    app().innerHTML = views.messageOnlyMarkup(payload.error, true);
    return;
  }
  state.table = payload.table;
  state.settings = payload.settings;
  state.fileName = String(payload.fileName ?? '');
  state.isNew = Boolean(payload.isNew);
  state.page = 0;
  state.dirty = false;
  renderEditor();
  if (state.isNew) focusFirstCell(0);
}

// ── Rendering ──

function describeColumns(headers) {
  const required = new Set(dl.vocabulary.requiredColumns);
  return headers.map((header) => {
    const canonical = dl.canonicalHeader(header);
    return { uColumn: uColumns.has(canonical), required: required.has(canonical) };
  });
}

/** Rebuilds the whole content of the page from the state; nothing while no table is held. */
export function renderEditor() {
  if (!state.table) return;
  setTitles();
  const pages = views.pageCount(state.table);
  state.page = Math.max(0, Math.min(state.page, pages - 1));
  const markup = span('editor: markup', () => views.editorMarkup({
    t,
    table: state.table,
    fileName: state.fileName,
    isNew: state.isNew,
    page: state.page,
    columns: describeColumns(state.table.headers),
    savedSheetName: dl.sheetName('equipment', state.settings.language),
  }));
  span('editor: insertion', () => {
    app().innerHTML = markup;
  });
  setEditorBusy(state.busy);
}

/** Puts a text, or a list of texts one per line, into the message area. */
export function showMessage(text, isError = false) {
  const area = byId('editorMessage');
  if (!area) return;
  area.textContent = Array.isArray(text) ? text.join('\n') : String(text);
  area.className = isError ? 'editor-message error' : 'editor-message';
}

/** Disables every button while busy, and the pager's buttons at either end. */
export function setEditorBusy(flag) {
  state.busy = flag;
  const lastPage = state.table ? views.pageCount(state.table) - 1 : 0;
  for (const button of app().querySelectorAll('button')) {
    let disabled = flag;
    if (button.id === 'previousPage') disabled ||= state.page === 0;
    if (button.id === 'nextPage') disabled ||= state.page >= lastPage;
    button.disabled = disabled;
  }
}

function markDirty() {
  editSerial += 1;
  state.dirty = true;
  showMessage(t('编辑内容尚未应用到机柜图。'));
}

function focusFirstCell(rowIndex) {
  const cell = app().querySelector(`textarea[data-row="${rowIndex}"][data-column="0"]`);
  cell?.focus();
}

// ── Editing ──

function editCell(target) {
  const r = Number(target.dataset.row);
  const c = Number(target.dataset.column);
  const row = state.table?.rows[r];
  if (!row || !(c >= 0 && c < state.table.headers.length)) return;
  while (row.length < c) row.push('');
  row[c] = target.value;
  markDirty();
}

export function addRow() {
  const { table } = state;
  if (table.rows.length >= views.maxRows) {
    showMessage(t('最多支持 10000 行设备。'), true);
    return;
  }
  table.rows.push(table.headers.map(() => ''));
  state.page = Math.floor((table.rows.length - 1) / views.rowsPerPage);
  markDirty();
  renderEditor();
  focusFirstCell(table.rows.length - 1);
}

function deleteRow(index) {
  if (!(index >= 0 && index < state.table.rows.length)) return;
  state.table.rows.splice(index, 1);
  markDirty();
  renderEditor();
}

function turnPage(step) {
  state.page += step;
  renderEditor();
}

// ── Save and apply ──

/** The name a saved list is offered under: "<name>_<edited>.xlsx", or a new list's own name. */
export function savedFileName(fileName, isNew, translate) {
  if (isNew) return fileName;
  return `${fileName.replace(/\.xlsx$/i, '')}_${translate('已编辑文件后缀')}.xlsx`;
}

function withDirtyNotice(text) {
  return state.dirty ? `${text}; ${t('编辑内容尚未应用到机柜图。')}` : text;
}

export async function saveAsExcel() {
  if (state.busy) return;
  setEditorBusy(true);
  showMessage(t('正在校验并生成 Excel 清单…'));
  try {
    const { bytes } = await core.writeDeviceTable(state.table, state.settings);
    const name = savedFileName(state.fileName, state.isNew, t);
    if (inShell) {
      const path = await platform.saveDialog({ defaultPath: name, filters: [{ name: t('Excel 文件'), extensions: ['xlsx'] }] });
      if (path === null || path === undefined || path === '') {
        showMessage(t('已取消保存。'));
      } else {
        await platform.invoke('save_export', { path, bytes, language: state.settings.language });
        showMessage(withDirtyNotice(t('清单已保存：{path}', { path })));
      }
    } else {
      platform.downloadBytes(bytes, name, spreadsheetType);
      showMessage(withDirtyNotice(t('已下载 {name}', { name })));
    }
  } catch (error) {
    showMessage(issuesOf(error), true);
  } finally {
    setEditorBusy(false);
  }
}

export async function applyToDiagram() {
  if (state.busy) return;
  setEditorBusy(true);
  showMessage(t('正在更新主窗口机柜图…'));
  applyPending = true;
  sentSerial = editSerial;
  try {
    await link.sendApply(state.table);
  } catch (error) {
    applyPending = false;
    setEditorBusy(false);
    showMessage(issuesOf(error), true);
  }
}

/** The main window's answer to an apply. */
function takeResult(payload) {
  if (!applyPending) return;
  applyPending = false;
  setEditorBusy(false);
  if (payload.ok === true) {
    // Edits made after the table was sent are not in the diagram.
    state.dirty = editSerial !== sentSerial;
    if (payload.settings && typeof payload.settings === 'object') state.settings = payload.settings;
    renderEditor();
    showMessage(
      withDirtyNotice(t('已更新主窗口机柜图：{devices} 台设备、{racks} 个机柜。', { devices: payload.devices, racks: payload.racks })),
    );
  } else {
    const issues = Array.isArray(payload.issues) && payload.issues.length > 0 ? payload.issues.map(String) : [];
    showMessage(issues.length > 0 ? issues : t('无法更新机柜图。'), true);
  }
}

/** A language switch of the main window that opened this one. */
function changeLanguage(payload) {
  state.settings.language = core.normalizeLanguage(payload.language);
  if (!state.table) return;
  renderEditor();
  if (state.dirty) showMessage(t('编辑内容尚未应用到机柜图。'));
}

// ── Events ──

function bindEvents(root) {
  root.addEventListener('input', (event) => {
    const target = event.target;
    if (target instanceof HTMLElement && target.dataset.row !== undefined && target.dataset.column !== undefined) {
      editCell(target);
    }
  });
  root.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target.closest('button') : null;
    if (!target || target.disabled || !state.table) return;
    if (target.id === 'addRow') addRow();
    else if (target.id === 'saveSheet') saveAsExcel();
    else if (target.id === 'applySheet') applyToDiagram();
    else if (target.id === 'previousPage') turnPage(-1);
    else if (target.id === 'nextPage') turnPage(1);
    else if (target.classList.contains('delete-row')) deleteRow(Number(target.dataset.delete));
  });
}
