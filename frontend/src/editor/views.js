// Markup of the editor window, built from its state. Every text passes through the
// catalogue (`t`) and every text placed in markup through `esc`; nothing is bound here.
import { escapeHtml as esc } from '../core-api.js';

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
