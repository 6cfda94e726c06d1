// What the main window and the windows it opens agree on: window labels, page
// addresses, event names, channel names and the token rule.

export const events = Object.freeze({
  previewReady: 'rack-preview-ready',
  previewData: 'rack-preview-data',
  editorReady: 'rack-editor-ready',
  editorInit: 'rack-editor-init',
  editorApply: 'rack-editor-apply',
  editorResult: 'rack-editor-result',
  languageChange: 'rack-language-change',
});

/**
 * The browser edition's form of each event on its BroadcastChannel: the message `type`,
 * beside the payload's keys; the preview's "ready" carries nothing else (its channel is
 * its token's), and the language broadcast is the payload itself, without a type.
 */
const browserForms = Object.freeze({
  [events.previewReady]: { type: 'ready', bare: true },
  [events.previewData]: { type: 'data' },
  [events.editorReady]: { type: 'ready' },
  [events.editorInit]: { type: 'init' },
  [events.editorApply]: { type: 'apply' },
  [events.editorResult]: { type: 'result' },
  [events.languageChange]: { type: null },
});

/** The browser edition's message of an event. */
export function browserMessage(event, payload) {
  const form = browserForms[event];
  if (!form || form.type === null) return payload;
  return form.bare ? { type: form.type } : { type: form.type, ...payload };
}

/** Which of the `listened` events a browser message is, and its payload; null for none. */
export function browserEvent(message, listened) {
  if (!message || typeof message !== 'object') return null;
  for (const event of listened) {
    const form = browserForms[event];
    if (!form) continue;
    if (form.type === null) return { event, payload: message };
    if (message.type === form.type) {
      const { type, ...payload } = message;
      return { event, payload };
    }
  }
  return null;
}

/** Label prefixes of the secondary windows; the token follows. Also the browser channels' names. */
export const previewPrefix = 'rack-preview-';
export const editorPrefix = 'rack-editor-';
export const languagePrefix = 'rack-language-';

/**
 * The page address of a secondary window: "preview.html" or "editor.html" with the
 * token, the language and the owner, and "&mode=new" for a new list.
 */
export function windowAddress(page, { token, language, owner, isNew = false }) {
  const query =
    `token=${encodeURIComponent(token)}` +
    `&language=${encodeURIComponent(language)}` +
    `&owner=${encodeURIComponent(owner)}`;
  return `${page}?${query}${isNew ? '&mode=new' : ''}`;
}

/** A token as the secondary windows accept it: 36 hexadecimal digits and hyphens, either case. */
export function isValidToken(token) {
  return typeof token === 'string' && /^[0-9A-Fa-f-]{36}$/.test(token);
}

/** What a secondary window reads from its own address. */
export function readWindowAddress(search = window.location.search) {
  const params = new URLSearchParams(search);
  return {
    token: params.get('token'),
    language: params.get('language') ?? '',
    owner: params.get('owner') ?? '',
    mode: params.get('mode') ?? '',
  };
}
