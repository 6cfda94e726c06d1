// The enlarged preview window: shows the fragment the main window sends, fitted to the
// window or at its natural size. Device details are the fragment's own title tooltips.
import { platform, inShell } from '../platform.js';
import * as core from '../core-api.js';
import { span } from '../profile.js';
import { isValidToken, readWindowAddress } from '../window-link.js';
import { joinAsPreview } from '../secondary-link.js';
import { errorText, scaleToViewport } from '../page-common.js';

export const view = {
  language: 'zh-CN',
  viewMode: 'fit', // "fit" or "actual"
};

const byId = (id) => document.getElementById(id);
const t = (key, params) => core.translate(key, view.language, params);
let scaleFrame = 0;
let sizeObserver = null;

/** Puts the window's texts into its language. */
export function applyPreviewTexts() {
  const title = t('机柜图放大预览');
  document.documentElement.lang = view.language;
  document.title = title;
  if (inShell) platform.setWindowTitle(title).catch(() => {});
  document.querySelector('.preview-window-header h1').textContent = title;
  document.querySelector('.preview-window-header p').textContent = t(
    '可缩放或滚动查看完整机柜图；将鼠标停在设备色块上查看详细信息。',
  );
  document.querySelector('.preview-window-actions').setAttribute('aria-label', t('预览缩放'));
  byId('fitView').textContent = t('适应窗口');
  byId('actualView').textContent = t('原始大小');
}

/**
 * Fits the diagram into the viewport ("fit", never enlarged) or shows it at its natural
 * size ("actual"); the stage takes the scaled size so that the scroll range matches.
 */
export function scalePreview() {
  span('preview: fitting', scaleNow);
}

function scaleNow() {
  const viewport = byId('popupViewport');
  const stage = byId('popupStage');
  const content = byId('popupContent');
  if (!content.querySelector('.rack-grid')) return;
  scaleToViewport(viewport, stage, content, view.viewMode === 'fit');
}

function scheduleScale() {
  // Where the size observer runs, it scales once the new content is laid out.
  if (sizeObserver) return;
  if (scaleFrame) cancelAnimationFrame(scaleFrame);
  scaleFrame = requestAnimationFrame(() => {
    scaleFrame = 0;
    scalePreview();
  });
}

/** Shows a fragment as it came, in the given language (or the current one). */
export function showPreview(markup, language) {
  view.language = language === undefined || language === null ? view.language : core.normalizeLanguage(language);
  applyPreviewTexts();
  span('preview: insertion', () => {
    byId('popupContent').innerHTML = typeof markup === 'string' ? markup : '';
  });
  scheduleScale();
}

function setViewMode(mode) {
  view.viewMode = mode;
  byId('fitView').setAttribute('aria-pressed', String(mode === 'fit'));
  byId('actualView').setAttribute('aria-pressed', String(mode === 'actual'));
  byId('popupViewport').scrollTo(0, 0);
  scalePreview();
}

export async function startPreview() {
  const content = byId('popupContent');
  try {
    await core.startCore();
  } catch (error) {
    // Without the core there is no catalogue: the text stays in its source language.
    content.textContent = `无法打开预览窗口：${errorText(error)}`;
    return;
  }
  const address = readWindowAddress();
  view.language = core.normalizeLanguage(address.language);
  applyPreviewTexts();
  content.textContent = t('正在加载预览图…');
  view.viewMode = 'fit';
  byId('fitView').addEventListener('click', () => setViewMode('fit'));
  byId('actualView').addEventListener('click', () => setViewMode('actual'));
  if (typeof ResizeObserver === 'function') {
    sizeObserver = new ResizeObserver(() => scalePreview());
    sizeObserver.observe(byId('popupViewport'));
    sizeObserver.observe(content);
  }
  if (!isValidToken(address.token)) {
    content.textContent = t('预览链接无效，请从主界面重新打开。');
    return;
  }
  try {
    await joinAsPreview({
      token: address.token,
      owner: address.owner,
      onData: (payload) => showPreview(payload.html, payload.language),
      onLanguage: (payload) => showPreview(payload.html, payload.language),
    });
  } catch (error) {
    content.textContent = t('无法打开预览窗口：{error}', { error: errorText(error) });
  }
}
