// The secondary windows' side of the exchanges with the main window that opened them:
// listeners first, then the announcement. Inside the desktop shell through named
// events; in a plain browser over BroadcastChannel.
import { platform, inShell } from './platform.js';
import { editorPrefix, events, languagePrefix, previewPrefix } from './window-link.js';

function openChannel(name) {
  const channel = platform.openChannel(name);
  if (!channel) throw new Error('BroadcastChannel is not available');
  return channel;
}

/** Language broadcasts of the main window named `owner`; others are ignored. */
async function listenForLanguage(owner, onLanguage) {
  const accept = (message) => {
    if (owner && message && message.owner === owner) onLanguage(message);
  };
  if (inShell) {
    await platform.listen(events.languageChange, ({ payload }) => accept(payload));
  } else if (owner) {
    openChannel(languagePrefix + owner).onmessage = (event) => accept(event.data);
  }
}

/**
 * Joins as an enlarged preview. `onData` receives every fragment sent to preview windows
 * (the payload carries no token: the shell delivers it from any sender); in the browser
 * only the first "data" on the window's own channel, which is then closed.
 */
export async function joinAsPreview({ token, owner, onData, onLanguage }) {
  if (inShell) {
    await platform.listen(events.previewData, ({ payload }) => onData(payload ?? {}));
    await listenForLanguage(owner, onLanguage);
    await platform.emit(events.previewReady, { token });
    return;
  }
  const channel = openChannel(previewPrefix + token);
  channel.onmessage = (event) => {
    if (event.data?.type !== 'data') return;
    channel.close();
    onData(event.data);
  };
  await listenForLanguage(owner, onLanguage);
  channel.postMessage({ type: 'ready' });
}

/**
 * Joins as a table editor: `onInit` and `onResult` receive only messages carrying this
 * window's token. Resolves with `sendApply(table)`, which sends the whole table.
 */
export async function joinAsEditor({ token, owner, onInit, onResult, onLanguage }) {
  const mine = (message) => message && typeof message === 'object' && message.token === token;
  if (inShell) {
    await platform.listen(events.editorInit, ({ payload }) => mine(payload) && onInit(payload));
    await platform.listen(events.editorResult, ({ payload }) => mine(payload) && onResult(payload));
    await listenForLanguage(owner, onLanguage);
    await platform.emit(events.editorReady, { token });
    return { sendApply: (table) => platform.emit(events.editorApply, { token, table }) };
  }
  const channel = openChannel(editorPrefix + token);
  channel.onmessage = (event) => {
    const message = event.data;
    if (!mine(message)) return;
    if (message.type === 'init') onInit(message);
    else if (message.type === 'result') onResult(message);
  };
  await listenForLanguage(owner, onLanguage);
  channel.postMessage({ type: 'ready', token });
  return {
    sendApply: async (table) => channel.postMessage({ type: 'apply', token, table }),
  };
}
