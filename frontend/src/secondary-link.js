// The secondary windows' side of the exchanges with the main window that opened them:
// listeners first, then the announcement, over the platform's channels (the shell's
// events inside the desktop program, BroadcastChannel in a plain browser).
import { editorPrefix, events, languagePrefix, previewPrefix } from './window-link.js';
import { mark } from './profile.js';

/** Language broadcasts of the main window named `owner`; others are ignored. */
async function listenForLanguage(platform, owner, onLanguage) {
  if (!owner) return;
  const channel = platform.openChannel(languagePrefix + owner);
  await channel.listen(events.languageChange, (message) => {
    if (message && message.owner === owner) onLanguage(message);
  });
}

/**
 * Joins as an enlarged preview. `onData` receives every fragment that reaches the window
 * (inside the shell also those of later openings, which it delivers to every preview).
 */
export async function joinAsPreview(platform, { token, owner, onData, onLanguage }) {
  const channel = platform.openChannel(previewPrefix + token);
  // Both listeners are registered (one round trip to the host each, run side by side)
  // before the window announces itself.
  await Promise.all([
    channel.listen(events.previewData, (payload) => onData(payload ?? {})),
    listenForLanguage(platform, owner, onLanguage),
  ]);
  mark('preview: ready sent');
  await channel.send(events.previewReady, { token });
}

/**
 * Joins as a table editor: `onInit` and `onResult` receive only messages carrying this
 * window's token. Resolves with `sendApply(table)`, which sends the whole table.
 */
export async function joinAsEditor(platform, { token, owner, onInit, onResult, onLanguage }) {
  const channel = platform.openChannel(editorPrefix + token, { token });
  await Promise.all([
    channel.listen(events.editorInit, onInit),
    channel.listen(events.editorResult, onResult),
    listenForLanguage(platform, owner, onLanguage),
  ]);
  await channel.send(events.editorReady, { token });
  return { sendApply: (table) => channel.send(events.editorApply, { token, table }) };
}
