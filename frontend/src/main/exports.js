// Exports, the template download and the platform download links of the main window.
// `createOutputs` takes what they need: the platform adapter, the window's state and its
// `render` (the DOM writer); each action changes the state and renders.
import {
  generateExcelDiagram,
  generatePngDiagram,
  generateWordDocument,
  newDeviceTable,
  readDeviceTable,
  translate,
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
  png: {
    label: 'PNG',
    mediaType: 'image/png',
    generate: (data, settings, platform) => generatePngDiagram(data, settings, { encoder: platform.pngEncoder }),
  },
};

/** The shipped template of each language, as a page resource. */
const shippedTemplates = {
  'zh-CN': { fileName: 'example-zh-cn.xlsx', url: () => new URL('../../templates/example-zh-cn.xlsx', import.meta.url).href },
  'zh-TW': { fileName: 'example-zh-tw.xlsx', url: () => new URL('../../templates/example-zh-tw.xlsx', import.meta.url).href },
  en: { fileName: 'example-en.xlsx', url: () => new URL('../../templates/example-en.xlsx', import.meta.url).href },
};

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

/** The copy on the maker's web host, accepted only when it reads as this language's blank table. */
async function hostedTemplateBytes(template, language, t) {
  const bytes = await fetchTemplateBytes(`${webHost()}/${template.fileName}`, t);
  const [table, blank] = await Promise.all([readDeviceTable(bytes, language), newDeviceTable(language)]);
  const same =
    table.headers.length === blank.headers.length && table.headers.every((heading, i) => heading === blank.headers[i]);
  if (!same) throw new Error('template headings differ');
  return bytes;
}

/**
 * Whether an output (an export or printing) may start: a list is held, nothing else runs,
 * and the settings are valid; invalid settings are shown in the status panel instead.
 */
export function readyForOutput(state, render) {
  if (!state.data || state.busy) return false;
  const problems = validateSettings(state.settings);
  if (problems.length > 0) {
    state.issues = problems;
    render();
    return false;
  }
  return true;
}

/** The main window's outputs over the platform's file saving. */
export function createOutputs({ platform, state, render }) {
  const t = (key, params) => translate(key, state.settings.language, params);

  /** Runs `work` as the one output running now; its failure becomes the status panel's error. */
  async function runBusy(startText, failureKey, work) {
    state.runtimeError = '';
    state.busy = true;
    state.status = startText;
    render();
    try {
      state.status = await work();
    } catch (error) {
      state.runtimeError = t(failureKey, { error: errorText(error) });
    } finally {
      state.busy = false;
      render();
    }
  }

  /** The status text of a saved file: its path, the cancelled save, or the download of `downloadKey`. */
  function savedText(outcome, downloadKey) {
    if (outcome.cancelled) return t('已取消保存，文件未写入磁盘');
    if (outcome.saved !== undefined) return t('保存成功：{path}', { path: outcome.saved });
    return t(downloadKey, { name: outcome.downloaded });
  }

  /** Runs one export of the format `key`. */
  async function exportDiagram(key) {
    if (!readyForOutput(state, render)) return;
    const format = exportFormats[key];
    if (!format) return;
    await runBusy(t('正在生成 {format} 机柜图…', { format: format.label }), '导出失败：{error}', async () => {
      const bytes = await format.generate(state.data, state.settings, platform);
      const outcome = await platform.saveFile({
        bytes,
        fileName: defaultExportName(t, key),
        mediaType: format.mediaType,
        filterName: t('{format} 文件', { format: format.label }),
        extension: key,
        language: state.settings.language,
      });
      return savedText(outcome, '已生成并下载 {name}');
    });
  }

  /** Runs one template download in the applied language. */
  async function downloadTemplateFile() {
    if (state.busy) return;
    const language = state.settings.language;
    const template = shippedTemplates[language] ?? shippedTemplates['zh-CN'];
    await runBusy(t('正在准备模板文件…'), '模板下载失败：{error}', async () => {
      let bytes = null;
      if (platform.templatesFromWebHost) bytes = await hostedTemplateBytes(template, language, t).catch(() => null);
      bytes ??= await fetchTemplateBytes(template.url(), t);
      const outcome = await platform.saveFile({
        bytes,
        fileName: template.fileName,
        mediaType: spreadsheetType,
        filterName: t('Excel 文件'),
        extension: 'xlsx',
        language,
      });
      return savedText(outcome, '已下载模板：{name}');
    });
  }

  /** A click on a platform link: the platform follows it (inside the shell through open_download). */
  async function followDownloadLink(event, link) {
    try {
      await platform.followDownloadLink(event, link.dataset.platform);
    } catch (error) {
      state.runtimeError = t('无法打开下载链接：{error}', { error: errorText(error) });
      render();
    }
  }

  return { exportDiagram, downloadTemplateFile, followDownloadLink };
}
