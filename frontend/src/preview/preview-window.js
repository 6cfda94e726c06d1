// The enlarged preview window: shows the fragment the main window sends, fitted to the
// window or at its natural size. Device details are the fragment's own title tooltips.
// The handlers change the window's state; `renderPreview` writes it to the page.
import * as core from '../core-api.js';
import { mark, span } from '../profile.js';
import { isValidToken, readWindowAddress } from '../window-link.js';
import { joinAsPreview } from '../secondary-link.js';
import { errorText, replaceDiagram, scaleToViewport } from '../page-common.js';

export const view = {
  language: 'zh-CN',
  viewMode: 'fit', // "fit" or "actual"
  // What the content area shows: a text, or the fragment's markup.
  content: { text: '正在加载预览图…' },
};

const byId = (id) => document.getElementById(id);
const t = (key, params) => core.translate(key, view.language, params);
let scaleFrame = 0;
let sizeObserver = null;
let shown = { language: null, content: null, viewMode: null };

/** Writes the state to the page: its texts in the window's language, the view mode's buttons and the content. */
function renderPreview(platform) {
  if (shown.language !== view.language) {
    shown.language = view.language;
    const title = t('机柜图放大预览');
    document.documentElement.lang = view.language;
    document.title = title;
    platform.setWindowTitle(title).catch(() => {});
    document.querySelector('.preview-window-header h1').textContent = title;
    document.querySelector('.preview-window-header p').textContent = t(
      '可缩放或滚动查看完整机柜图；将鼠标停在设备色块上查看详细信息。',
    );
    document.querySelector('.preview-window-actions').setAttribute('aria-label', t('预览缩放'));
    byId('fitView').textContent = t('适应窗口');
    byId('actualView').textContent = t('原始大小');
  }
  if (shown.viewMode !== view.viewMode) {
    shown.viewMode = view.viewMode;
    byId('fitView').setAttribute('aria-pressed', String(view.viewMode === 'fit'));
    byId('actualView').setAttribute('aria-pressed', String(view.viewMode === 'actual'));
  }
  if (shown.content !== view.content) {
    shown.content = view.content;
    const content = byId('popupContent');
    if (view.content.markup === undefined) {
      content.textContent = view.content.text;
    } else {
      span('preview: insertion', () => replaceDiagram(content, view.content.markup));
      mark('preview: fragment inserted');
      scheduleScale();
    }
  }
}

/**
 * Fits the diagram into the viewport ("fit", never enlarged) or shows it at its natural
 * size ("actual"); the stage takes the scaled size so that the scroll range matches.
 */
export function scalePreview() {
  span('preview: fitting', scaleNow);
  mark('preview: fitted');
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

/** Starts the window on the platform's adapter. */
export async function startPreview(platform) {
  const content = byId('popupContent');
  const address = readWindowAddress();
  // The fragment is asked for while the core starts (compiling the module and carrying a
  // large fragment across take about as long as each other in the desktop program); what
  // arrives before the core is ready waits for it. Every message carries the whole fragment
  // and its language, so only the latest one is kept.
  let deliver = null;
  let waiting = null;
  const received = (payload) => {
    mark('preview: fragment received');
    return deliver ? deliver(payload) : (waiting = payload);
  };
  const joined = isValidToken(address.token)
    ? joinAsPreview(platform, { token: address.token, owner: address.owner, onData: received, onLanguage: received }).then(
        () => null,
        (error) => error ?? new Error('join failed'),
      )
    : null;
  try {
    await core.startCore();
    mark('preview: core started');
  } catch (error) {
    // Without the core there is no catalogue: the text stays in its source language.
    content.textContent = `无法打开预览窗口：${errorText(error)}`;
    return;
  }
  const render = () => renderPreview(platform);
  view.language = core.normalizeLanguage(address.language);
  view.viewMode = 'fit';
  view.content = { text: t('正在加载预览图…') };
  render();

  /** Shows a fragment as it came, in the given language (or the current one). */
  const showPreview = (markup, language) => {
    view.language = language === undefined || language === null ? view.language : core.normalizeLanguage(language);
    view.content = { markup: typeof markup === 'string' ? markup : '' };
    render();
  };
  const setViewMode = (mode) => {
    view.viewMode = mode;
    render();
    byId('popupViewport').scrollTo(0, 0);
    scalePreview();
  };
  byId('fitView').addEventListener('click', () => setViewMode('fit'));
  byId('actualView').addEventListener('click', () => setViewMode('actual'));
  if (typeof ResizeObserver === 'function') {
    sizeObserver = new ResizeObserver(() => scalePreview());
    sizeObserver.observe(byId('popupViewport'));
    sizeObserver.observe(content);
  }
  const showText = (text) => {
    view.content = { text };
    render();
  };
  if (!joined) {
    showText(t('预览链接无效，请从主界面重新打开。'));
    return;
  }
  deliver = (payload) => showPreview(payload.html, payload.language);
  if (waiting) deliver(waiting);
  waiting = null;
  const error = await joined;
  if (error) showText(t('无法打开预览窗口：{error}', { error: errorText(error) }));
}
