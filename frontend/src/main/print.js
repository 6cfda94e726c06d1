// Printing from the main window: the print layout (one rack per page, each with the title,
// the rack's summary and its legend, drawn by the core as SVG) lives in #printLayout
// beside the window's markup and is the only thing shown under `@media print`, so the
// browser's own Print command prints it as well as the Print button does.
//
// The layout is built when a print starts: by the Print button before it opens the dialog,
// and on "beforeprint" for the browser's own Print command (Chromium fires it for its PDF
// printing too). Building it for every refresh would cost a large list a second of the
// page's thread and tens of thousands of elements it seldom needs.
import { buildRackPrintPages, translate, validateSettings } from '../core-api.js';
import { readyForOutput } from './exports.js';
import { errorText } from '../page-common.js';

let built = null; // { data, settingsText } of the pages in the layout

function container() {
  let element = document.getElementById('printLayout');
  if (!element) {
    element = document.createElement('div');
    element.id = 'printLayout';
    element.className = 'print-layout';
    document.body.append(element);
  }
  return element;
}

function printable(state) {
  return Boolean(state.data) && state.issues.length === 0 && validateSettings(state.settings).length === 0;
}

/** Brings the print layout up to date with the held list and settings; false when there is nothing to print. */
export function ensurePrintLayout(state) {
  const element = container();
  if (!printable(state)) {
    if (built) element.replaceChildren();
    built = null;
    return false;
  }
  const settingsText = JSON.stringify(state.settings);
  if (built && built.data === state.data && built.settingsText === settingsText) return true;
  const pages = buildRackPrintPages(state.data, state.settings);
  element.innerHTML = pages.map((svg) => `<section class="print-page">${svg}</section>`).join('');
  built = { data: state.data, settingsText };
  return true;
}

/** Keeps the layout current for the browser's own Print command. */
export function startPrintLayout(state) {
  window.addEventListener('beforeprint', () => {
    try {
      ensurePrintLayout(state);
    } catch {
      // As above.
    }
  });
}

/**
 * The Print button: the platform's print dialog over the print layout; the outcome goes
 * to the status panel. `render` is the main window's DOM writer.
 */
export async function printDiagram({ platform, state, render }) {
  if (!readyForOutput(state, render)) return;
  const t = (key, params) => translate(key, state.settings.language, params);
  state.runtimeError = '';
  state.busy = true;
  state.status = t('正在准备打印页面…');
  render();
  try {
    // Let the status paint before the pages are laid out and the dialog takes over.
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    ensurePrintLayout(state);
    const outcome = await platform.print();
    if (outcome === 'cancelled') state.status = t('已取消打印');
    else if (outcome === 'printed') state.status = t('打印任务已提交');
    else state.status = t('已打开打印对话框');
  } catch (error) {
    state.runtimeError = t('打印失败：{error}', { error: errorText(error) });
  } finally {
    state.busy = false;
    render();
  }
}
