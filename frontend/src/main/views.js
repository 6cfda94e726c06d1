// Markup of the main window, built from its state. Every text passes through the
// catalogue (`t`) and every text placed in markup through `esc`. These functions read
// the state and return markup; they bind nothing.
import { icon } from './icons.js';
import { spreadsheetType } from '../page-common.js';
import {
  buildPreviewMarkup,
  canonicalType,
  defaultTypeColors,
  escapeHtml as esc,
  getDescriptionMode,
  isRackStatsShown,
  localizeType,
  resolveTypeColor,
  translate,
  version,
} from '../core-api.js';

export const productName = 'Velmora';
const brandTag = 'ORVANTE';

/** A catalogue text in the applied language. */
export function textOf(state, key, params) {
  return translate(key, state.settings.language, params);
}

/** Attribute markup from pairs; texts escaped. */
function attrs(list) {
  return list
    .filter(([, value]) => value !== undefined && value !== null && value !== false)
    .map(([name, value]) => (value === true ? ` ${name}` : ` ${name}="${esc(value)}"`))
    .join('');
}

// ── Sidebar and top bar ──

export function toggleTexts(state) {
  const t = (key) => textOf(state, key);
  return state.sidebarCollapsed
    ? { label: t('展开左侧工作空间'), title: t('展开工作空间'), expanded: 'false' }
    : { label: t('折叠左侧工作空间'), title: t('折叠工作空间'), expanded: 'true' };
}

function sidebar(state) {
  const t = (key) => esc(textOf(state, key));
  const toggle = toggleTexts(state);
  const settingsText = textOf(state, '设置');
  return `<aside class="sidebar">
  <div class="brand"><div class="brand-mark">${icon('grid', 21)}</div><div class="brand-name"><strong>${esc(productName)}</strong><small>${esc(brandTag)}</small></div></div>
  <button type="button" id="toggleSidebar" class="sidebar-toggle"${attrs([['aria-label', toggle.label], ['title', toggle.title], ['aria-expanded', toggle.expanded]])}>${icon('chevron', 16)}</button>
  <div class="side-label">${t('工作空间')}</div>
  <nav class="nav"${attrs([['aria-label', textOf(state, '工作区域')]])}>
    <button type="button" class="nav-item active" data-page="generator" aria-current="page"${attrs([['aria-label', productName], ['title', productName]])}>${icon('grid', 18)}<span>${esc(productName)}</span></button>
    <button type="button" class="nav-item" data-page="settings"${attrs([['aria-label', settingsText], ['title', settingsText]])}>${icon('settings', 18)}<span>${esc(settingsText)}</span></button>
  </nav>
  <div class="side-bottom"><div class="side-note">${icon('info', 17)}<span>${t('数据仅在本机处理，不上传到服务器。')}</span></div><div class="version">${t('版本')} ${esc(version())}</div></div>
</aside>`;
}

function topbar(state, links) {
  const t = (key) => esc(textOf(state, key));
  const link = (platform, key) => {
    const target = links[platform];
    return `<a class="platform-download" data-platform="${platform}"${attrs([['href', target.href], ['download', target.download], ['target', '_blank'], ['rel', 'noopener noreferrer']])}>${icon('download', 14)}<span>${t(key)}</span></a>`;
  };
  return `<header class="topbar">
  <div class="breadcrumbs">${t('工作空间')}${icon('chevron', 14)}<strong id="pageTitle">${esc(productName)}</strong></div>
  <div class="topbar-downloads">${link('windows', '下载Win版')}${link('macos', '下载Mac版')}</div>
</header>`;
}

// ── Generator page ──

/** The file summary's inner markup; the empty text while no file is held. */
export function fileSummary(state) {
  if (!state.file) return '';
  const t = (key, params) => textOf(state, key, params);
  const size = state.edited && state.buffer ? state.buffer.length : state.file.size;
  let details = `${(size / 1024).toFixed(1)} KB`;
  if (state.data) details += ` · ${t('{n} 台设备', { n: state.data.devices.length })}`;
  if (state.edited) details += ` · ${t('已编辑')}`;
  const edit = state.buffer
    ? `<button type="button" id="editFile" class="edit-file"${attrs([['aria-label', t('编辑导入的表格')]])}>${esc(t('编辑'))}</button>`
    : '';
  return `<div class="file-badge">${icon('file', 20)}</div><div><strong>${esc(state.file.name)}</strong><small>${esc(details)}</small></div>${edit}<button type="button" id="removeFile"${attrs([['aria-label', t('移除文件')]])}>${icon('close', 16)}</button>`;
}

export function previewCount(state) {
  return state.data ? textOf(state, '{n} 个机柜', { n: state.data.racks.length }) : textOf(state, '等待导入');
}

/** The preview panel's body: the fitted diagram with its hint, or the empty state. */
export function buildPreviewBody(state) {
  const t = (key) => textOf(state, key);
  if (state.data) {
    return `<div id="previewViewport" class="preview-fit-viewport" role="button" tabindex="0"${attrs([['aria-label', t('在新窗口放大查看机柜图')], ['title', t('点击在新窗口放大查看')]])}><div id="previewStage" class="preview-stage"><div id="previewContent" class="preview-content">${buildPreviewMarkup(state.data, state.settings)}</div></div></div><p class="preview-hint">${esc(t('点击机柜图，在新窗口放大查看'))}</p>`;
  }
  return `<div class="empty-preview"><div class="empty-visual"><div class="outline-rack"><span></span><span></span><span></span><span></span></div></div><strong>${esc(t('你的机柜图将在这里呈现'))}</strong><p>${esc(t('导入设备清单后，立即预览机柜布局与设备位置。'))}</p></div>`;
}

/** Which status row applies, its headline and the text below it. */
export function statusContent(state) {
  const t = (key, params) => textOf(state, key, params);
  const headline = (kind, iconName, text) =>
    `<div class="status-main ${kind}">${icon(iconName, 18)}<strong>${esc(text)}</strong></div>`;
  if (state.issues.length > 0) {
    return (
      headline('error', 'alert', t('发现 {n} 个问题', { n: state.issues.length })) +
      `<ul class="issue-list">${state.issues.map((issue) => `<li>${esc(issue)}</li>`).join('')}</ul>`
    );
  }
  if (state.settingsError) return headline('error', 'alert', t('设置未应用')) + `<p>${esc(state.settingsError)}</p>`;
  if (state.runtimeError) {
    return headline('error', 'alert', state.runtimeError) + `<p>${esc(t('可以检查保存位置后重新生成。'))}</p>`;
  }
  if (state.data) {
    return (
      headline('success', 'check', state.status) +
      `<p>${esc(t('已验证 {devices} 台设备，{racks} 个机柜；未发现 U 位冲突。', { devices: state.data.devices.length, racks: state.data.racks.length }))}</p>`
    );
  }
  return headline('idle', 'info', state.status) + `<p>${esc(t('选择设备清单后，这里会显示处理进度和校验结果。'))}</p>`;
}

export function hasStatusError(state) {
  return state.issues.length > 0 || Boolean(state.settingsError) || Boolean(state.runtimeError);
}

function generatorPage(state) {
  const t = (key) => esc(textOf(state, key));
  const exportDisabled = !state.data || state.issues.length > 0;
  const exportButton = (format, key) =>
    `<button type="button" class="export-button" data-format="${format}"${exportDisabled ? ' disabled' : ''}><span>${t(key)}</span><small>.${format}</small></button>`;
  return `<section id="generatorPage" class="generator-page"${attrs([['aria-label', productName]])}>
  <div class="generator-top">
    <section class="panel import-panel">
      <div class="panel-heading"><div class="kicker">${t('步骤 01')}</div><h2>${t('导入设备清单')}</h2><p>${t('支持 .xlsx 文件；读取“设备列表”工作表。')}</p><span class="heading-icon">${icon('file', 20)}</span></div>
      <input id="fileInput" type="file" hidden accept=".xlsx,${spreadsheetType}" />
      <div id="dropzone" class="dropzone" role="button" tabindex="0"><div class="upload-icon">${icon('upload', 24)}</div><strong>${t('拖拽 Excel 文件到这里')}</strong><span>${t('或')} <b>${t('点击选择文件')}</b> · ${t('最大 20 MB')}</span></div>
      <div class="import-new-row"><button type="button" id="newFile" class="new-file-button">＋ ${t('新建')}</button><button type="button" id="downloadTemplate" class="new-file-button">${icon('download', 15)} ${t('下载模板')}</button></div>
      <div id="fileSummary" class="file-summary${state.file ? '' : ' hidden'}">${fileSummary(state)}</div>
    </section>
    <section class="panel preview-panel">
      <div class="preview-heading"><div class="kicker">${t('实时预览')}</div><h2>${t('机柜图预览')}</h2><p>${t('机柜自上而下按 U 位递减排列。')}</p><div id="previewCount" class="preview-count">${esc(previewCount(state))}</div></div>
      <label class="preview-options"><input id="showRackStats" type="checkbox"${isRackStatsShown(state.settings) ? ' checked' : ''} /><span>${t('显示机柜统计信息')}</span></label>
      <div id="previewBody" class="preview-body">${buildPreviewBody(state)}</div>
    </section>
  </div>
  <section class="panel status-panel">
    <div class="status-title"><h2>${t('处理状态')}</h2><span class="status-dot${state.issues.length > 0 ? ' error' : ''}"></span></div>
    <div id="statusContent">${statusContent(state)}</div>
  </section>
  <section class="export-panel">
    <div class="export-text"><span>${icon('download', 21)}</span><div><strong>${t('导出机柜图')}</strong><small>${t('选择需要的文件格式并保存')}</small></div></div>
    <div class="export-actions">${exportButton('xlsx', 'Excel 图纸')}${exportButton('docx', 'Word 逐柜打印')}${exportButton('png', 'PNG 图片')}<button type="button" id="printDiagram" class="print-button"${exportDisabled ? ' disabled' : ''}><span>${t('打印')}</span><small>${t('每柜一页')}</small></button></div>
  </section>
</section>`;
}

// ── Settings page ──

/** The colour list: standard rows, then one row per custom type of the draft. */
export function buildColorList(state) {
  const t = (key, params) => textOf(state, key, params);
  const draft = state.draftSettings;
  const language = state.settings.language;
  const customTypes = Array.isArray(draft.customTypes) ? draft.customTypes : [];
  const customNames = new Set(customTypes.map((type) => String(type?.name ?? '').trim()));
  const standard = defaultTypeColors().map((entry) => entry.name);
  const names = [...standard];
  for (const type of state.data?.types ?? []) {
    const name = canonicalType(type);
    if (!names.includes(name) && !customNames.has(name)) names.push(name);
  }
  const rows = names.map(
    (name) =>
      `<label class="color-item"><input class="color-input" type="color"${attrs([['data-type', name], ['value', resolveTypeColor(name, draft.colors)]])} /><span>${esc(localizeType(name, language))}</span></label>`,
  );
  customTypes.forEach((type, i) => {
    const n = i + 1;
    const name = String(type?.name ?? '');
    rows.push(
      `<div class="color-item custom-type"><input class="custom-type-color" type="color" data-custom-index="${i}"${attrs([['aria-label', t('新增设备类型 {n} 的颜色', { n })], ['value', String(type?.color ?? '')]])} /><input class="custom-type-name" data-custom-index="${i}" maxlength="40"${attrs([['aria-label', t('新增设备类型 {n} 的名称', { n })], ['placeholder', t('设备类型名称')], ['value', name]])} /><button type="button" class="remove-type" data-remove-type="${i}"${attrs([['aria-label', t('删除设备类型 {name}', { name: name === '' ? String(n) : name })]])}>${icon('close', 14)}</button></div>`,
    );
  });
  return rows.join('');
}

function settingsPage(state) {
  const t = (key) => esc(textOf(state, key));
  const draft = state.draftSettings;
  const option = (value, text, selected) =>
    `<option value="${esc(value)}"${selected ? ' selected' : ''}>${esc(text)}</option>`;
  const language = state.settings.language;
  const mode = getDescriptionMode(draft);
  return `<section id="settingsPage" class="settings-page"${attrs([['aria-label', textOf(state, '设置')]])} hidden>
  <div class="settings-page-intro"><div class="kicker">${t('偏好设置')}</div><h1>${t('设置')}</h1><p>${t('调整机柜容量、排布和设备类型颜色。修改后点击“应用设置”更新预览。')}</p></div>
  <section class="panel settings-panel">
    <div class="panel-heading"><div class="kicker">${t('布局与颜色')}</div><h2>${t('自定义布局')}</h2><p>${t('设置每柜容量、每排数量和类型颜色。')}</p><span class="heading-icon">${icon('settings', 20)}</span></div>
    <div class="language-setting"><label for="language"><strong>${t('界面与导出语言')}</strong><small>${t('立即切换并自动保存')}</small></label><select id="language">${option('zh-CN', '简体中文', language === 'zh-CN')}${option('zh-TW', '繁體中文', language === 'zh-TW')}${option('en', 'English', language === 'en')}</select><p>${t('设备资料保留原文；标准标题和表头使用所选语言。')}</p></div>
    <div class="language-setting"><label for="descriptionMode"><strong>${t('设备说明')}</strong></label><select id="descriptionMode">${option('hidden', textOf(state, '不显示'), mode === 'hidden')}${option('inside', textOf(state, '显示在设备格内'), mode === 'inside')}${option('comment', textOf(state, '显示在注释'), mode === 'comment')}</select><p>${t('注释仅用于 Excel；Word 和 PNG 不显示说明。')}</p></div>
    <div class="settings-grid">
      <div class="settings-numbers">
        <div class="setting-row"><label for="maxU"><strong>${t('机柜最大 U 数')}</strong><small>${t('所有机柜统一使用')}</small></label><div class="number-control"><input id="maxU" type="number" min="1" max="60" step="1"${attrs([['value', String(draft.maxU ?? '')]])} /><span>U</span></div></div>
        <div class="setting-row"><label for="perRow"><strong>${t('每排机柜数量')}</strong><small>${t('达到数量后自动换行')}</small></label><div class="number-control"><input id="perRow" type="number" min="1" max="10" step="1"${attrs([['value', String(draft.perRow ?? '')]])} /><span>${t('柜')}</span></div></div>
      </div>
      <div class="settings-colors">
        <div class="color-head"><strong>${t('设备类型颜色')}</strong><small>${t('点击色块自定义')}</small></div>
        <div id="colorList" class="color-list">${buildColorList(state)}</div>
        <button type="button" id="addType" class="add-type-button">${t('＋ 新增设备类型')}</button>
        <p class="setting-help">${t('新增类型名称需与清单中的“设备类型”一致，颜色才会用于图纸。')}</p>
      </div>
    </div>
    <div id="settingsError" class="settings-error" role="alert">${esc(state.settingsError)}</div>
    <div id="settingsNotice" class="settings-notice" role="status"></div>
    <div class="settings-actions"><button type="button" id="resetSettings" class="text-button">${t('恢复默认设置')}</button><button type="button" id="applySettings" class="apply-button">${t('应用设置')}</button></div>
  </section>
</section>`;
}

/** The whole content of `app`. `links` gives each platform link's href and download name. */
export function mainWindowMarkup(state, links) {
  return `<div class="shell${state.sidebarCollapsed ? ' sidebar-collapsed' : ''}">
${sidebar(state)}
<main class="main">
${topbar(state, links)}
<div class="content">
${generatorPage(state)}
${settingsPage(state)}
</div>
</main>
</div>`;
}
