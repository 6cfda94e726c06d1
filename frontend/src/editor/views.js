// The editor window's view: markup built from its state (every text through the catalogue
// `t`, every text placed in markup through `esc`) and `createEditorView`, the one writer
// of the window's DOM. Nothing here binds events or changes the state (but the page
// index, kept within the table's pages).
import { escapeHtml as esc } from '../core-api.js';
import { span } from '../profile.js';

export const rowsPerPage = 50;
export const maxRows = 10000;
const brandTag = 'ORVANTE';

/** The number of pages of a table (at least one). */
export function pageCount(table) {
  return Math.max(1, Math.ceil(table.rows.length / rowsPerPage));
}

/** The window and document title. */
export function editorTitle(t, isNew) {
  return t(isNew ? '新建设备清单' : '编辑设备清单');
}

/** The standing hint of the message area. */
export function standingHint(t) {
  return t('逐行修改设备资料后，点击“应用到机柜图”；另存会生成新的清单文件。');
}

/**
 * The whole editor: header, meta bar, message area, the grid of the current page and
 * the footer with the pager. `columns` describes each header: { uColumn, required }.
 */
export function editorMarkup({ t, table, fileName, isNew, page, columns, savedSheetName }) {
  const pages = pageCount(table);
  const first = page * rowsPerPage;
  const last = Math.min(table.rows.length, first + rowsPerPage);
  const body = [];
  for (let r = first; r < last; r++) body.push(gridRow(t, table, r, columns));
  return `<main class="editor-shell">
  <header class="editor-header">
    <div><span class="editor-eyebrow">${esc(`${brandTag} · ${t('表格编辑器')}`)}</span><h1>${esc(editorTitle(t, isNew))}</h1><p>${esc(t('逐行修改设备资料；应用后立即更新主窗口机柜图。'))}</p></div>
    <div class="editor-actions">
      <button type="button" id="addRow" class="editor-button secondary">${esc(t('＋ 新增一行'))}</button>
      <button type="button" id="saveSheet" class="editor-button secondary">${esc(t('另存为 Excel'))}</button>
      <button type="button" id="applySheet" class="editor-button primary">${esc(t('应用到机柜图'))}</button>
    </div>
  </header>
  <section class="editor-meta">
    <span><b>${esc(t('文件'))}</b>${esc(fileName)}</span>
    <span><b>${esc(t('原工作表'))}</b>${esc(table.sourceSheetName)}</span>
    <span><b>${esc(t('设备行'))}</b>${table.rows.length}</span>
    <span>${esc(t('保存后的工作表名称为“{sheet}”', { sheet: savedSheetName }))}</span>
  </section>
  <div id="editorMessage" class="editor-message">${esc(standingHint(t))}</div>
  <section class="editor-grid-wrap">
    <table class="editor-grid">
      <thead><tr><th class="row-number">${esc(t('行号'))}</th>${table.headers.map((header, c) => headCell(header, columns[c])).join('')}<th class="row-actions">${esc(t('操作'))}</th></tr></thead>
      <tbody>${body.join('')}</tbody>
    </table>
  </section>
  <footer class="editor-footer">
    <span>${esc(t('* 表示必填项。'))} ${esc(t('表头固定；空白行不会写入。保存时校验必填字段、U 位范围和重叠。'))}</span>
    <nav><button type="button" id="previousPage" class="page-button">${esc(t('上一页'))}</button><span>${esc(t('第 {page} / {pages} 页', { page: page + 1, pages }))}</span><button type="button" id="nextPage" class="page-button">${esc(t('下一页'))}</button></nav>
  </footer>
</main>`;
}

function headCell(header, column) {
  const classes = [column.uColumn && 'u-column', column.required && 'required-header'].filter(Boolean).join(' ');
  const label = column.required ? `${header} *` : header;
  return `<th${classes ? ` class="${classes}"` : ''}><span class="header-label" title="${esc(label)}">${esc(label)}</span></th>`;
}

// The newline after the start tag is dropped by the HTML parser; it keeps a text that
// itself starts with a line break intact.
function gridRow(t, table, r, columns) {
  const row = table.rows[r] ?? [];
  const cells = table.headers.map((_, c) => {
    const text = row[c] ?? '';
    const label = t('第 {row} 行第 {column} 列', { row: r + 1, column: c + 1 });
    return `<td${columns[c].uColumn ? ' class="u-column"' : ''}><textarea class="cell-input" data-row="${r}" data-column="${c}" aria-label="${esc(label)}" rows="1">\n${esc(text)}</textarea></td>`;
  });
  return `<tr><td class="row-number">${r + 1}</td>${cells.join('')}<td class="row-actions"><button type="button" class="delete-row" data-delete="${r}" aria-label="${esc(t('删除第 {row} 行', { row: r + 1 }))}">${esc(t('删除'))}</button></td></tr>`;
}

/** The page that shows only a message: loading, or the main window's reading failure. */
export function messageOnlyMarkup(text, isError) {
  return `<main class="editor-shell"><div class="editor-message${isError ? ' error' : ''}">${esc(text)}</div></main>`;
}

/** Same values, element by element. */
const sameKey = (a, b) => a !== null && a.length === b.length && a.every((value, i) => value === b[i]);

/**
 * The one writer of the editor's DOM. `render(state)` shows the state: before a table is
 * held its one text (`state.screen`: a plain text, or a message box); with a table the
 * whole editor, rebuilt when the table, its rows, the page, the settings or the language
 * changed (never while a cell is typed into), then the message area (`state.message`,
 * null for the standing hint) and the disabled states of the buttons.
 */
export function createEditorView(root, platform, { t, columnsOf, savedSheetName }) {
  let builtKey = null;
  let titleKey = null;
  let screen = null;

  function writeTitles(state) {
    const key = [state.settings.language, state.isNew];
    if (titleKey !== null && sameKey(titleKey, key)) return;
    titleKey = key;
    const title = editorTitle(t, state.isNew);
    document.documentElement.lang = state.settings.language;
    document.title = title;
    platform.setWindowTitle(title).catch(() => {});
  }

  function render(state) {
    writeTitles(state);
    if (!state.table) {
      builtKey = null;
      if (screen === state.screen || !state.screen) return;
      screen = state.screen;
      if (screen.plain) root.textContent = screen.text;
      else root.innerHTML = messageOnlyMarkup(screen.text, screen.error);
      return;
    }
    screen = null;
    const { table } = state;
    const pages = pageCount(table);
    state.page = Math.max(0, Math.min(state.page, pages - 1));
    const key = [table, table.rows.length, state.page, state.settings, state.settings.language, state.fileName, state.isNew];
    if (!sameKey(builtKey, key)) {
      builtKey = key;
      const markup = span('editor: markup', () =>
        editorMarkup({
          t,
          table,
          fileName: state.fileName,
          isNew: state.isNew,
          page: state.page,
          columns: columnsOf(table.headers),
          savedSheetName: savedSheetName(state.settings.language),
        }),
      );
      span('editor: insertion', () => {
        root.innerHTML = markup;
      });
    }
    const area = root.querySelector('#editorMessage');
    if (area) {
      const { message } = state;
      const text = message === null ? standingHint(t) : Array.isArray(message.text) ? message.text.join('\n') : String(message.text);
      const className = message?.error ? 'editor-message error' : 'editor-message';
      if (area.textContent !== text) area.textContent = text;
      if (area.className !== className) area.className = className;
    }
    const lastPage = pages - 1;
    for (const button of root.querySelectorAll('button')) {
      let disabled = state.busy;
      if (button.id === 'previousPage') disabled ||= state.page === 0;
      if (button.id === 'nextPage') disabled ||= state.page >= lastPage;
      if (button.disabled !== disabled) button.disabled = disabled;
    }
  }

  return { render };
}
