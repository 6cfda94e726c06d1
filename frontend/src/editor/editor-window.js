// The table editor window: its state, start-up, editing, paging, saving as a workbook and
// applying the table to the main window's diagram. The handlers change the state and call
// `render`; the view (views.js) is the one writer of the DOM.
import * as core from '../core-api.js';
import { isValidToken, readWindowAddress } from '../window-link.js';
import { joinAsEditor } from '../secondary-link.js';
import { errorText, issuesOf as issueList, spreadsheetType } from '../page-common.js';
import * as views from './views.js';
import { mark } from '../profile.js';

/** The editor's state (one per window). */
export const state = {
  table: null, // { sourceSheetName, headers, rows } — rows changed in place
  settings: null,
  fileName: '',
  isNew: false,
  page: 0,
  busy: false,
  dirty: false,
  message: null, // { text (a text or a list of texts), error } in the message area; null for the standing hint
  screen: null, // { text, error, plain }: what the page shows while it holds no table
};

let platform = null;
let view = null;
let address = { token: null, language: '', owner: '', mode: '' };
let link = null; // { sendApply(table) }
let applyPending = false;
// Every change of the grid takes the next number; an apply remembers the number of the
// table it sent, so edits typed while it was waiting stay unapplied after its answer.
let editSerial = 0;
let sentSerial = 0;

const app = () => document.getElementById('editorApp');
const t = (key, params) => core.translate(key, state.settings.language, params);
const render = () => view.render(state);

function issuesOf(error) {
  return issueList(error, (text) => t('操作失败：{error}', { error: text }));
}

function showMessage(text, isError = false) {
  state.message = { text, error: isError };
}

function showScreen(text, { error = false, plain = false } = {}) {
  state.screen = { text, error, plain };
  render();
}

// ── Start-up ──

/** Runs once when the page loads, on the platform's adapter. */
export async function startEditor(platformAdapter) {
  platform = platformAdapter;
  address = readWindowAddress();
  // The window joins while its core starts, so that the main window reads the table and
  // hands it over meanwhile; what arrives before the window is ready waits for it, in order.
  let ready = false;
  const waiting = [];
  const whenReady = (handle) => (payload) => (ready ? handle(payload) : waiting.push(() => handle(payload)));
  const joined = isValidToken(address.token)
    ? joinAsEditor(platform, {
        token: address.token,
        owner: address.owner,
        onInit: whenReady(initialise),
        onResult: whenReady(takeResult),
        onLanguage: whenReady(changeLanguage),
      }).then(
        (joinedLink) => ({ link: joinedLink }),
        (error) => ({ error: error ?? new Error('join failed') }),
      )
    : null;
  try {
    await core.startCore();
    mark('editor: core started');
  } catch (error) {
    // Without the core there is no catalogue: the text stays in its source language.
    app().textContent = `无法打开编辑窗口：${errorText(error)}`;
    return;
  }
  view = views.createEditorView(app(), platform, {
    t,
    columnsOf: core.tableColumns,
    savedSheetName: (language) => core.sheetName('equipment', language),
  });
  state.settings = { language: core.normalizeLanguage(address.language) };
  state.isNew = address.mode === 'new';
  try {
    render();
    if (!joined) {
      showScreen(t('编辑链接无效，请从主窗口重新打开。'), { plain: true });
      return;
    }
    showScreen(t('正在读取设备清单…'));
    bindEvents(app());
    const outcome = await joined;
    if (outcome.error) throw outcome.error;
    link = outcome.link;
    mark('editor: joined');
  } catch (error) {
    state.table = null;
    showScreen(t('无法打开编辑窗口：{error}', { error: errorText(error) }), { plain: true });
    return;
  }
  ready = true;
  for (const handle of waiting.splice(0)) handle();
}

/** The main window's answer to "ready": the table to edit, or why it could not be read. */
function initialise(payload) {
  mark('editor: table received');
  if (typeof payload.error === 'string') {
    state.table = null;
    showScreen(payload.error, { error: true });
    return;
  }
  state.table = payload.table;
  state.settings = payload.settings;
  state.fileName = String(payload.fileName ?? '');
  state.isNew = Boolean(payload.isNew);
  state.page = 0;
  state.dirty = false;
  state.message = null;
  render();
  mark('editor: grid inserted');
  if (state.isNew) focusFirstCell(0);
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
  render();
}

export function addRow() {
  const { table } = state;
  if (table.rows.length >= views.maxRows) {
    showMessage(t('最多支持 10000 行设备。'), true);
    render();
    return;
  }
  table.rows.push(table.headers.map(() => ''));
  state.page = Math.floor((table.rows.length - 1) / views.rowsPerPage);
  markDirty();
  // The page shows the standing hint again after it is rebuilt.
  state.message = null;
  render();
  focusFirstCell(table.rows.length - 1);
}

function deleteRow(index) {
  if (!(index >= 0 && index < state.table.rows.length)) return;
  state.table.rows.splice(index, 1);
  markDirty();
  state.message = null;
  render();
}

function turnPage(step) {
  state.page += step;
  state.message = null;
  render();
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
  state.busy = true;
  showMessage(t('正在校验并生成 Excel 清单…'));
  render();
  try {
    const { bytes } = await core.writeDeviceTable(state.table, state.settings);
    const name = savedFileName(state.fileName, state.isNew, t);
    const outcome = await platform.saveFile({
      bytes,
      fileName: name,
      mediaType: spreadsheetType,
      filterName: t('Excel 文件'),
      extension: 'xlsx',
      language: state.settings.language,
    });
    if (outcome.cancelled) showMessage(t('已取消保存。'));
    else if (outcome.saved !== undefined) showMessage(withDirtyNotice(t('清单已保存：{path}', { path: outcome.saved })));
    else showMessage(withDirtyNotice(t('已下载 {name}', { name: outcome.downloaded })));
  } catch (error) {
    showMessage(issuesOf(error), true);
  } finally {
    state.busy = false;
    render();
  }
}

export async function applyToDiagram() {
  if (state.busy) return;
  state.busy = true;
  showMessage(t('正在更新主窗口机柜图…'));
  render();
  applyPending = true;
  sentSerial = editSerial;
  try {
    await link.sendApply(state.table);
  } catch (error) {
    applyPending = false;
    state.busy = false;
    showMessage(issuesOf(error), true);
    render();
  }
}

/** The main window's answer to an apply. */
function takeResult(payload) {
  if (!applyPending) return;
  applyPending = false;
  state.busy = false;
  if (payload.ok === true) {
    // Edits made after the table was sent are not in the diagram.
    state.dirty = editSerial !== sentSerial;
    if (payload.settings && typeof payload.settings === 'object') state.settings = payload.settings;
    showMessage(
      withDirtyNotice(t('已更新主窗口机柜图：{devices} 台设备、{racks} 个机柜。', { devices: payload.devices, racks: payload.racks })),
    );
  } else {
    const issues = Array.isArray(payload.issues) && payload.issues.length > 0 ? payload.issues.map(String) : [];
    showMessage(issues.length > 0 ? issues : t('无法更新机柜图。'), true);
  }
  render();
}

/** A language switch of the main window that opened this one. */
function changeLanguage(payload) {
  state.settings.language = core.normalizeLanguage(payload.language);
  if (!state.table) return;
  state.message = state.dirty ? { text: t('编辑内容尚未应用到机柜图。'), error: false } : null;
  render();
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
