// The enlarged preview window: shows the fragment the main window sends, fitted to the
// window or at its natural size. Device details are the fragment's own title tooltips.
// The handlers change the window's state; `renderPreview` writes it to the page.
//
// The window's texts come translated with each fragment (preview/texts.js), so in the
// usual course the window never starts a core: only an invalid address, a failed join, a
// message without texts, or a main window that has sent nothing for a while makes it
// start its own to translate.
import * as core from '../core-api.js';
import { mark, span } from '../profile.js';
import { isValidToken, readWindowAddress } from '../window-link.js';
import { joinAsPreview } from '../secondary-link.js';
import { errorText, replaceDiagram, scaleToViewport } from '../page-common.js';
import { isPreviewTexts, previewTexts } from './texts.js';

export const view = {
  language: 'zh-CN',
  // The window's texts in `language` (preview/texts.js); null while the page's own stand.
  texts: null,
  viewMode: 'fit', // "fit" or "actual"
  // What the content area shows: a text, or the fragment's markup.
  content: { text: '正在加载预览图…' },
};

const byId = (id) => document.getElementById(id);
/** How long the window waits for its first fragment before translating its texts itself. */
const ownTextsAfterMs = 1500;
let scaleFrame = 0;
let sizeObserver = null;
let shown = { texts: null, content: null, viewMode: null };

/** Writes the state to the page: its texts in the window's language, the view mode's buttons and the content. */
function renderPreview(platform) {
  if (view.texts && shown.texts !== view.texts) {
    shown.texts = view.texts;
    const { title, hint, zoom, fit, actual } = view.texts;
    document.documentElement.lang = view.language;
    document.title = title;
    platform.setWindowTitle(title).catch(() => {});
    document.querySelector('.preview-window-header h1').textContent = title;
    document.querySelector('.preview-window-header p').textContent = hint;
    document.querySelector('.preview-window-actions').setAttribute('aria-label', zoom);
    byId('fitView').textContent = fit;
    byId('actualView').textContent = actual;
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
  const render = () => renderPreview(platform);
  view.language = address.language;
  view.viewMode = 'fit';

  // The window's own core, started only when it must translate for itself.
  let ownCore = null;
  const startOwnCore = () =>
    (ownCore ??= core.startCore().then(() => {
      mark('preview: core started');
      view.language = core.normalizeLanguage(view.language);
      return (key, params) => core.translate(key, view.language, params);
    }));
  /** The window's own translator; null, saying why in the content area, when its core cannot start. */
  const ownTranslator = async () => {
    try {
      return await startOwnCore();
    } catch (error) {
      // Without the core there is no catalogue: the text stays in its source language.
      content.textContent = `无法打开预览窗口：${errorText(error)}`;
      return null;
    }
  };
  /** Shows a text of the window translated by its own core (or why there is none). */
  const showOwnText = async (key, params) => {
    const t = await ownTranslator();
    if (!t) return;
    if (!view.texts) view.texts = previewTexts((k) => t(k), view.language);
    view.content = { text: t(key, params) };
    render();
  };

  // Every message carries the whole fragment, its language and (from this program's main
  // window) the window's texts in that language; they are shown in the order they came, and
  // one that fails is reported without holding up the next.
  let showing = Promise.resolve();
  const then = (step) => {
    showing = showing.then(step).catch((error) =>
      queueMicrotask(() => {
        throw error;
      }),
    );
  };
  let gotFragment = false;
  const showFragment = async (payload) => {
    if (isPreviewTexts(payload.texts) && typeof payload.language === 'string') {
      view.language = payload.language;
      view.texts = payload.texts;
    } else {
      const t = await ownTranslator();
      if (!t) return;
      if (payload.language !== undefined && payload.language !== null) view.language = core.normalizeLanguage(payload.language);
      view.texts = previewTexts((k) => t(k), view.language);
    }
    view.content = { markup: typeof payload.html === 'string' ? payload.html : '' };
    render();
  };
  const received = (payload) => {
    mark('preview: fragment received');
    gotFragment = true;
    then(() => showFragment(payload ?? {}));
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

  if (!isValidToken(address.token)) {
    await showOwnText('预览链接无效，请从主界面重新打开。');
    return;
  }
  // A main window that sends nothing for a while leaves the window saying so in its language.
  const waitingTexts = setTimeout(() => {
    if (!gotFragment) then(() => (gotFragment ? null : showOwnText('正在加载预览图…')));
  }, ownTextsAfterMs);
  let error = null;
  try {
    await joinAsPreview(platform, { token: address.token, owner: address.owner, onData: received, onLanguage: received });
  } catch (failure) {
    error = failure ?? new Error('join failed');
  }
  if (error) {
    clearTimeout(waitingTexts);
    then(() => showOwnText('无法打开预览窗口：{error}', { error: errorText(error) }));
  }
}
