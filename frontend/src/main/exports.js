// Exports, the template download and the platform download links of the main window.
//
// Each function takes the main window's context: { state, t(key, params), setStatus,
// setBusy, refreshStatus, refreshView }.
import { platform, inShell } from '../platform.js';
import {
  generateExcelDiagram,
  generatePngDiagram,
  generateWordDocument,
  newDeviceTable,
  readDeviceTable,
  validateSettings,
  webHost,
} from '../core-api.js';
import { errorText, spreadsheetType } from '../page-common.js';

/** The export formats, by the export buttons' data-format. */
export const exportFormats = {
  xlsx: { label: 'Excel', mediaType: spreadsheetType, generate: generateExcelDiagram },
  docx: {
    label: 'Word',
    mediaType: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
    generate: generateWordDocument,
  },
  png: { label: 'PNG', mediaType: 'image/png', generate: generatePngDiagram },
};

/** The shipped template of each language, as a page resource. */
const shippedTemplates = {
  'zh-CN': { fileName: 'example-zh-cn.xlsx', url: () => new URL('../../templates/example-zh-cn.xlsx', import.meta.url).href },
  'zh-TW': { fileName: 'example-zh-tw.xlsx', url: () => new URL('../../templates/example-zh-tw.xlsx', import.meta.url).href },
  en: { fileName: 'example-en.xlsx', url: () => new URL('../../templates/example-en.xlsx', import.meta.url).href },
};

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

/** The default file name of an export: "机柜图_2025-06-21.xlsx", dated in UTC. */
export function defaultExportName(t, key, now = new Date()) {
  return `${t('机柜图')}_${now.toISOString().slice(0, 10)}.${key}`;
}

const templateTimeoutMs = 8000;

/** The bytes of a template workbook at `url`; fails with "无法读取模板文件。" in the language. */
export async function fetchTemplateBytes(url, t) {
  const failure = () => new Error(t('无法读取模板文件。'));
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), templateTimeoutMs);
  try {
    const response = await fetch(url, { signal: controller.signal, cache: 'no-store' });
    if (!response.ok) throw failure();
    const bytes = new Uint8Array(await response.arrayBuffer());
    if (bytes.length < 4 || bytes[0] !== 0x50 || bytes[1] !== 0x4b) throw failure();
    return bytes;
  } catch {
    throw failure();
  } finally {
    clearTimeout(timer);
  }
}

/** Saves bytes through the shell: the save dialog, then save_export. Resolves with the path or null. */
async function saveThroughShell(ctx, bytes, defaultPath, filterName, extension) {
  const path = await platform.saveDialog({ defaultPath, filters: [{ name: filterName, extensions: [extension] }] });
  if (path === null || path === undefined || path === '') return null;
  await platform.invoke('save_export', { path, bytes, language: ctx.state.settings.language });
  return path;
}

/**
 * Whether an output (an export or printing) may start: a list is held, nothing else runs,
 * and the settings are valid; invalid settings are shown in the status panel instead.
 */
export function readyForOutput(ctx) {
  const { state } = ctx;
  if (!state.data || state.busy) return false;
  const problems = validateSettings(state.settings);
  if (problems.length > 0) {
    state.issues = problems;
    ctx.refreshView();
    return false;
  }
  return true;
}

/** Runs one export of the format `key`. */
export async function exportDiagram(ctx, key) {
  if (!readyForOutput(ctx)) return;
  const { state, t } = ctx;
  const format = exportFormats[key];
  if (!format) return;
  state.runtimeError = '';
  ctx.setBusy(true);
  ctx.setStatus(t('正在生成 {format} 机柜图…', { format: format.label }));
  try {
    const bytes = await format.generate(state.data, state.settings);
    const fileName = defaultExportName(t, key);
    if (inShell) {
      const path = await saveThroughShell(ctx, bytes, fileName, t('{format} 文件', { format: format.label }), key);
      ctx.setStatus(path === null ? t('已取消保存，文件未写入磁盘') : t('保存成功：{path}', { path }));
    } else {
      platform.downloadBytes(bytes, fileName, format.mediaType);
      ctx.setStatus(t('已生成并下载 {name}', { name: fileName }));
    }
  } catch (error) {
    state.runtimeError = t('导出失败：{error}', { error: errorText(error) });
    ctx.refreshStatus();
  } finally {
    ctx.setBusy(false);
  }
}

/** The copy on the maker's web host, accepted only when it reads as this language's blank table. */
async function hostedTemplateBytes(template, language, t) {
  const bytes = await fetchTemplateBytes(`${webHost()}/${template.fileName}`, t);
  const [table, blank] = await Promise.all([readDeviceTable(bytes, language), newDeviceTable(language)]);
  const same =
    table.headers.length === blank.headers.length && table.headers.every((heading, i) => heading === blank.headers[i]);
  if (!same) throw new Error('template headings differ');
  return bytes;
}

/** Runs one template download in the applied language. */
export async function downloadTemplateFile(ctx) {
  const { state, t } = ctx;
  if (state.busy) return;
  const language = state.settings.language;
  const template = shippedTemplates[language] ?? shippedTemplates['zh-CN'];
  state.runtimeError = '';
  ctx.setBusy(true);
  ctx.setStatus(t('正在准备模板文件…'));
  try {
    if (inShell) {
      const bytes = await fetchTemplateBytes(template.url(), t);
      const path = await saveThroughShell(ctx, bytes, template.fileName, t('Excel 文件'), 'xlsx');
      ctx.setStatus(path === null ? t('已取消保存，文件未写入磁盘') : t('保存成功：{path}', { path }));
    } else {
      let bytes;
      try {
        bytes = await hostedTemplateBytes(template, language, t);
      } catch {
        bytes = await fetchTemplateBytes(template.url(), t);
      }
      platform.downloadBytes(bytes, template.fileName, spreadsheetType);
      ctx.setStatus(t('已下载模板：{name}', { name: template.fileName }));
    }
  } catch (error) {
    state.runtimeError = t('模板下载失败：{error}', { error: errorText(error) });
    ctx.refreshStatus();
  } finally {
    ctx.setBusy(false);
  }
}

/** Inside the shell, the platform links open through open_download instead of navigating. */
export async function openDownloadLink(ctx, link) {
  try {
    await platform.invoke('open_download', { platform: link.dataset.platform });
  } catch (error) {
    ctx.state.runtimeError = ctx.t('无法打开下载链接：{error}', { error: errorText(error) });
    ctx.refreshStatus();
  }
}
