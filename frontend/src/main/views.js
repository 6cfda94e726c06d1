// The main window's view: markup built from its state (every text through the catalogue
// and every text placed in markup through `esc`) and `createMainView`, the one writer of
// the window's DOM. Nothing here binds events or changes the state.
import { icon } from './icons.js';
import { replaceDiagram, spreadsheetType } from '../page-common.js';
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
  webHost,
} from '../core-api.js';
import { mark, span } from '../profile.js';

export const productName = 'Velmora';
const brandTag = 'ORVANTE';

const releaseArchives = {
  windows: 'velmora-windows-x64.zip',
  macos: 'velmora-macos-universal.zip',
};

/** The two platform links: address on the maker's web host and archive name. */
export function downloadLinks() {
  const host = webHost();
  return Object.fromEntries(
    Object.entries(releaseArchives).map(([platformKey, name]) => [platformKey, { href: `${host}/${name}`, download: name }]),
  );
}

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

/** The draft's custom types, as a list. */
function customTypesOf(state) {
  const draft = state.draftSettings;
  return Array.isArray(draft.customTypes) ? draft.customTypes : [];
}

/** The type names of the colour list's standard rows: the seven standard types, then the list's other types. */
function colorListNames(state) {
  const customNames = new Set(customTypesOf(state).map((type) => String(type?.name ?? '').trim()));
  const names = defaultTypeColors().map((entry) => entry.name);
  for (const type of state.data?.types ?? []) {
    const name = canonicalType(type);
    if (!names.includes(name) && !customNames.has(name)) names.push(name);
  }
  return names;
}

/** The aria-label of a custom type's remove button. */
function removeTypeLabel(state, type, n) {
  const name = String(type?.name ?? '');
  return textOf(state, '删除设备类型 {name}', { name: name === '' ? String(n) : name });
}

/** The colour list: standard rows, then one row per custom type of the draft. */
export function buildColorList(state) {
  const t = (key, params) => textOf(state, key, params);
  const draft = state.draftSettings;
  const language = state.settings.language;
  const customTypes = customTypesOf(state);
  const names = colorListNames(state);
  const rows = names.map(
    (name) =>
      `<label class="color-item"><input class="color-input" type="color"${attrs([['data-type', name], ['value', resolveTypeColor(name, draft.colors)]])} /><span>${esc(localizeType(name, language))}</span></label>`,
  );
  customTypes.forEach((type, i) => {
    const n = i + 1;
    const name = String(type?.name ?? '');
    rows.push(
      `<div class="color-item custom-type"><input class="custom-type-color" type="color" data-custom-index="${i}"${attrs([['aria-label', t('新增设备类型 {n} 的颜色', { n })], ['value', String(type?.color ?? '')]])} /><input class="custom-type-name" data-custom-index="${i}" maxlength="40"${attrs([['aria-label', t('新增设备类型 {n} 的名称', { n })], ['placeholder', t('设备类型名称')], ['value', name]])} /><button type="button" class="remove-type" data-remove-type="${i}"${attrs([['aria-label', removeTypeLabel(state, type, n)]])}>${icon('close', 14)}</button></div>`,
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
    <div id="settingsNotice" class="settings-notice" role="status">${state.settingsNotice ? t(state.settingsNotice) : ''}</div>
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

// ── The DOM writer ──

/** Same values, element by element (a key is a value or a list of values). */
function sameKey(a, b) {
  if (!Array.isArray(a) || !Array.isArray(b)) return a === b;
  return a.length === b.length && a.every((value, i) => value === b[i]);
}

/** Writes a property only when it differs, so an unchanged control is left alone. */
function setProperty(element, name, value) {
  if (element && element[name] !== value) element[name] = value;
}

/**
 * The one writer of the main window's DOM. `render(state)` brings the page up to date
 * with the state: the whole markup when the language changed (or at the first call), else
 * only the parts whose state changed; input values are written only where they differ
 * from what the control shows, so typing is never disturbed. `hooks.previewInserted()`
 * runs after a new diagram was inserted, `hooks.layoutChanged()` after the sidebar or
 * the page changed.
 */
export function createMainView(root, platform, hooks) {
  const byId = (id) => document.getElementById(id);
  let builtLanguage = null;
  let written = new Map(); // part → key of what it shows
  let shownDraft = null; // the draft record whose values the settings controls show

  // Each part: the key of what it shows and how it is written. Parts marked `inMarkup`
  // are part of the whole markup, so a whole build leaves them current.
  const parts = [
    {
      name: 'sidebar',
      inMarkup: true,
      key: (state) => state.sidebarCollapsed,
      write(state) {
        root.querySelector('.shell').classList.toggle('sidebar-collapsed', state.sidebarCollapsed);
        const toggle = byId('toggleSidebar');
        const texts = toggleTexts(state);
        toggle.setAttribute('aria-expanded', texts.expanded);
        toggle.setAttribute('aria-label', texts.label);
        toggle.setAttribute('title', texts.title);
        hooks.layoutChanged();
      },
    },
    {
      name: 'page',
      key: (state) => state.activePage,
      write(state) {
        const page = state.activePage;
        byId('generatorPage').hidden = page !== 'generator';
        byId('settingsPage').hidden = page !== 'settings';
        byId('pageTitle').textContent = page === 'settings' ? textOf(state, '设置') : productName;
        for (const button of root.querySelectorAll('.nav-item')) {
          const active = button.dataset.page === page;
          button.classList.toggle('active', active);
          if (active) button.setAttribute('aria-current', 'page');
          else button.removeAttribute('aria-current');
        }
        if (page === 'generator') hooks.layoutChanged();
      },
    },
    {
      name: 'rackStats',
      inMarkup: true,
      key: (state) => isRackStatsShown(state.settings),
      write: (state) => setProperty(byId('showRackStats'), 'checked', isRackStatsShown(state.settings)),
    },
    {
      name: 'fileSummary',
      inMarkup: true,
      key: (state) => fileSummary(state),
      write(state, markup) {
        const summary = byId('fileSummary');
        summary.innerHTML = markup;
        summary.classList.toggle('hidden', !state.file);
      },
    },
    {
      name: 'colorList',
      inMarkup: true,
      // Rebuilt for another list, another draft (reset, apply) or another number of custom
      // types, never while a name is typed; the values of its controls are kept current below.
      key: (state) => [state.settings.language, state.data, state.draftSettings, customTypesOf(state).length],
      write: (state) => {
        byId('colorList').innerHTML = buildColorList(state);
      },
    },
    {
      name: 'settingsError',
      inMarkup: true,
      key: (state) => state.settingsError,
      write: (state) => {
        byId('settingsError').textContent = state.settingsError;
      },
    },
    {
      name: 'settingsNotice',
      inMarkup: true,
      key: (state) => state.settingsNotice,
      write: (state) => {
        byId('settingsNotice').textContent = state.settingsNotice ? textOf(state, state.settingsNotice) : '';
      },
    },
    {
      name: 'previewBody',
      inMarkup: true,
      key: (state) => [state.data, JSON.stringify(state.settings)],
      write(state) {
        const body = span('main: preview markup', () => buildPreviewBody(state));
        span('main: preview insertion', () => replaceDiagram(byId('previewBody'), body));
        mark('main: diagram inserted');
        hooks.previewInserted();
      },
    },
    {
      name: 'previewCount',
      inMarkup: true,
      key: (state) => previewCount(state),
      write: (state, text) => {
        byId('previewCount').textContent = text;
      },
    },
    {
      name: 'status',
      key: (state) => [statusContent(state), hasStatusError(state)],
      write(state, [markup, error]) {
        byId('statusContent').innerHTML = markup;
        root.querySelector('.status-dot')?.classList.toggle('error', error);
      },
    },
  ];

  function build(state) {
    document.documentElement.lang = state.settings.language;
    document.title = productName;
    platform.setWindowTitle(productName).catch(() => {});
    root.innerHTML = mainWindowMarkup(state, downloadLinks());
    builtLanguage = state.settings.language;
    written = new Map();
    for (const part of parts) if (part.inMarkup) written.set(part.name, part.key(state));
    shownDraft = state.draftSettings;
    hooks.previewInserted();
  }

  /** The values of the settings page's controls, where they differ from the draft. */
  function writeControlValues(state) {
    const draft = state.draftSettings;
    const newDraft = draft !== shownDraft;
    shownDraft = draft;
    for (const id of ['maxU', 'perRow']) {
      const input = byId(id);
      // A new draft (reset, apply) is shown as it is; otherwise compared as numbers, so a
      // field being typed into ("", "0", "05") stays as typed.
      if (input && (newDraft || Number(input.value) !== Number(draft[id] ?? ''))) input.value = String(draft[id] ?? '');
    }
    setProperty(byId('descriptionMode'), 'value', getDescriptionMode(draft));
    for (const input of root.querySelectorAll('#colorList .color-input')) {
      const color = resolveTypeColor(input.dataset.type, draft.colors);
      if (input.value.toLowerCase() !== color.toLowerCase()) input.value = color;
    }
    const customTypes = customTypesOf(state);
    customTypes.forEach((type, i) => {
      const color = root.querySelector(`#colorList .custom-type-color[data-custom-index="${i}"]`);
      const name = root.querySelector(`#colorList .custom-type-name[data-custom-index="${i}"]`);
      const remove = root.querySelector(`#colorList .remove-type[data-remove-type="${i}"]`);
      const colorText = String(type?.color ?? '');
      if (color && color.value.toLowerCase() !== colorText.toLowerCase()) color.value = colorText;
      setProperty(name, 'value', String(type?.name ?? ''));
      const label = removeTypeLabel(state, type, i + 1);
      if (remove && remove.getAttribute('aria-label') !== label) remove.setAttribute('aria-label', label);
    });
  }

  /** Disabled states: the busy rule, the language switch, the settings being applied, the export rule. */
  function writeDisabledStates(state) {
    setProperty(byId('language'), 'disabled', state.busy || state.switchingLanguage);
    setProperty(byId('downloadTemplate'), 'disabled', state.busy);
    setProperty(byId('showRackStats'), 'disabled', state.busy);
    setProperty(byId('applySettings'), 'disabled', state.applyingSettings);
    const exportBlocked = state.busy || !state.data || state.issues.length > 0;
    for (const button of root.querySelectorAll('.export-button, #printDiagram')) setProperty(button, 'disabled', exportBlocked);
  }

  function render(state) {
    if (builtLanguage !== state.settings.language) build(state);
    for (const part of parts) {
      const key = part.key(state);
      if (written.has(part.name) && sameKey(written.get(part.name), key)) continue;
      written.set(part.name, key);
      part.write(state, key);
    }
    writeControlValues(state);
    writeDisabledStates(state);
    // The chosen file is forgotten with the held one, so choosing it again imports it again.
    const input = byId('fileInput');
    if (!state.file && input && input.value !== '') input.value = '';
  }

  return { render };
}
