// The main window's side of the secondary windows: the enlarged preview, the table
// editor and the language broadcast to the windows it opened.
//
// Each function takes the main window's context: { state, ownerId, t(key, params),
// refreshStatus(), refreshView(), buildPreviewFragment() }.
//
// Inside the desktop shell the windows talk through the shell's named events; in a plain
// browser the same exchanges run over BroadcastChannel, one channel per opened window
// ("rack-preview-…", "rack-editor-…") and one for the language broadcast.
import { platform, inShell } from '../platform.js';
import { newDeviceTable, readDeviceTable, writeDeviceTable } from '../core-api.js';
import { editorPrefix, events, languagePrefix, previewPrefix, windowAddress } from '../window-link.js';
import { errorText, isInputError, issuesOf, makeUuid, spreadsheetType } from '../page-common.js';

/** Preferred sizes and margins of the secondary windows, in logical pixels. */
const previewSize = { width: 1100, height: 800, marginX: 40, marginY: 60 };
const editorSize = { width: 1240, height: 780, marginX: 40, marginY: 60 };

/** How long the browser edition answers repeated "ready" messages of one preview. */
const previewChannelLingerMs = 1000;
/** How often a secondary window that is still served is checked for having been closed. */
const windowWatchMs = 1000;

let languageChannel = null;

/** Opens what the language broadcast needs at start-up (the browser edition's channel). */
export function startWindowMessaging(ctx) {
  if (!inShell) languageChannel = platform.openChannel(`${languagePrefix}${ctx.ownerId}`);
}

/** Tells every window this one opened about a language switch. */
export async function announceLanguage(ctx, payload) {
  try {
    if (inShell) await platform.emit(events.languageChange, payload);
    else languageChannel?.postMessage(payload);
  } catch {
    // A window that cannot be told keeps its language until it is opened again.
  }
}

function reportOpenFailure(ctx, key, error) {
  ctx.state.runtimeError = ctx.t(key, { error: errorText(error) });
  ctx.refreshStatus();
}

/**
 * The size of a window along one axis: the preferred size, within the available size
 * less the margin (but not below 260), and never beyond the available size. Without a
 * usable available size the preferred size stands in for it.
 */
export function fitWindowSize(preferred, available, margin) {
  const room = Number.isFinite(available) && available > 0 ? available : preferred;
  return Math.min(preferred, room, Math.max(260, room - margin));
}

function windowSize(size) {
  const screen = typeof window !== 'undefined' ? window.screen : undefined;
  return {
    width: fitWindowSize(size.width, screen?.availWidth, size.marginX),
    height: fitWindowSize(size.height, screen?.availHeight, size.marginY),
  };
}

/** Posts on a channel that may have been closed meanwhile. */
function post(channel, message) {
  try {
    channel.postMessage(message);
  } catch {
    // Closed: the window it served is gone.
  }
}

/**
 * Checks every second whether a secondary window has gone (`isClosed` resolves or
 * returns true) and then calls `onClosed` once. Resolves nothing; returns a function that
 * stops the watch.
 */
function watchClosed(isClosed, onClosed) {
  let stopped = false;
  const timer = setInterval(async () => {
    let closed = false;
    try {
      closed = await isClosed();
    } catch {
      return;
    }
    if (!closed || stopped) return;
    stop();
    onClosed();
  }, windowWatchMs);
  const stop = () => {
    stopped = true;
    clearInterval(timer);
  };
  return stop;
}

/** Inside the shell: true once no window carries the label any more. */
async function shellWindowGone(label) {
  const labels = await platform.windowLabels();
  return Array.isArray(labels) && !labels.includes(label);
}

// ── Enlarged preview ──

/**
 * Opens the enlarged preview of the diagram held now; does nothing without a diagram.
 * The fragment is built now: the window shows the diagram of this moment.
 */
export async function openPreviewWindow(ctx) {
  const { state, t } = ctx;
  if (!state.data) return;
  let stopListening = null;
  let stopWatch = null;
  try {
    const token = makeUuid();
    const label = previewPrefix + token;
    const url = windowAddress('preview.html', { token, language: state.settings.language, owner: ctx.ownerId });
    const html = ctx.buildPreviewFragment();
    const { width, height } = windowSize(previewSize);
    const title = t('机柜图放大预览');
    const dataPayload = () => ({ html, language: state.settings.language });

    if (!inShell) {
      openPreviewPopup(ctx, { token, url, width, height, dataPayload });
      return;
    }

    let answered = false;
    // The listener goes after its one answer, or when the window closes without having
    // announced itself.
    const release = () => {
      stopWatch?.();
      stopWatch = null;
      stopListening?.();
      stopListening = null;
    };
    stopListening = await platform.listen(events.previewReady, ({ payload }) => {
      if (answered || payload?.token !== token) return;
      answered = true;
      platform.emitTo(label, events.previewData, dataPayload()).catch(() => {});
      release();
    });
    await platform.createWindow({ label, url, title, width, height, resizable: true, center: true });
    if (stopListening) stopWatch = watchClosed(() => shellWindowGone(label), release);
  } catch (error) {
    stopWatch?.();
    stopListening?.();
    reportOpenFailure(ctx, '无法打开预览窗口：{error}', error);
  }
}

function openPreviewPopup(ctx, { token, url, width, height, dataPayload }) {
  const channel = platform.openChannel(previewPrefix + token);
  if (!channel) throw new Error('BroadcastChannel is not available');
  let closing = 0;
  let stopWatch = null;
  channel.onmessage = (event) => {
    if (event.data?.type !== 'ready') return;
    post(channel, { type: 'data', ...dataPayload() });
    closing ||= setTimeout(() => {
      stopWatch?.();
      channel.close();
    }, previewChannelLingerMs);
  };
  const popup = platform.openPopup(url, width, height);
  if (!popup) {
    channel.close();
    throw new Error(ctx.t('浏览器阻止了弹出窗口，请允许本站打开弹窗'));
  }
  // A pop-up closed before it announced itself releases its channel too.
  stopWatch = watchClosed(
    () => popup.closed,
    () => {
      clearTimeout(closing);
      channel.close();
    },
  );
}

// ── Table editor ──

/** Opens the table editor on the held workbook, or on a blank table for a new list. */
export async function openEditorWindow(ctx, isNew) {
  const { state, t } = ctx;
  if (!isNew && !(state.file && state.buffer)) return;
  const stops = [];
  try {
    const token = makeUuid();
    const label = editorPrefix + token;
    const language = state.settings.language;
    const url = windowAddress('editor.html', { token, language, owner: ctx.ownerId, isNew });
    const { width, height } = windowSize(editorSize);
    const title = t(isNew ? '新建设备清单' : '编辑设备清单');

    // What this editor works on: the file current now, as the change count of the window's
    // file (not its name, nor its object: a new list opened with no file held must not
    // match after an import and a removal), and its bytes; a new list gets its own file
    // on its first successful apply.
    const editor = {
      token,
      isNew: Boolean(isNew),
      fileChange: state.fileChange,
      fileMade: false,
      fileName: isNew ? `${t('新建设备清单')}.xlsx` : state.file.name,
    };
    const bytes = state.buffer;
    // The table is prepared at once, before the window exists. Once handed over it is
    // let go (the listeners live as long as the page): a reloaded editor reads it again.
    const prepare = () =>
      (isNew ? newDeviceTable(language) : readDeviceTable(bytes, language)).then(
        (table) => ({ table }),
        (error) => ({ error }),
      );
    let prepared = prepare();

    const initPayload = async () => {
      const pending = prepared ?? prepare();
      prepared = null;
      const { table, error } = await pending;
      if (!table) {
        const text = isInputError(error) ? error.issues.join('；') : t('读取表格失败：{error}', { error: errorText(error) });
        return { token, error: text };
      }
      return {
        token,
        table,
        settings: structuredClone(state.settings),
        fileName: editor.fileName,
        isNew: editor.isNew,
      };
    };

    if (!inShell) {
      openEditorPopup(ctx, editor, { url, width, height, initPayload });
      return;
    }

    stops.push(
      await platform.listen(events.editorReady, async ({ payload }) => {
        if (payload?.token !== token) return;
        const answer = await initPayload();
        platform.emitTo(label, events.editorInit, answer).catch(() => {});
      }),
    );
    stops.push(
      await platform.listen(events.editorApply, async ({ payload }) => {
        if (payload?.token !== token) return;
        const answer = await applyEditedTable(ctx, editor, payload.table);
        platform.emitTo(label, events.editorResult, answer).catch(() => {});
      }),
    );
    await platform.createWindow({ label, url, title, width, height, resizable: true, center: true });
    // From here on both listeners serve this editor for the rest of the page's life.
  } catch (error) {
    for (const stop of stops) stop();
    reportOpenFailure(ctx, '无法打开编辑窗口：{error}', error);
  }
}

function openEditorPopup(ctx, editor, { url, width, height, initPayload }) {
  const channel = platform.openChannel(editorPrefix + editor.token);
  if (!channel) throw new Error('BroadcastChannel is not available');
  channel.onmessage = async (event) => {
    const message = event.data;
    if (message?.token !== editor.token) return;
    if (message.type === 'ready') {
      post(channel, { type: 'init', ...(await initPayload()) });
    } else if (message.type === 'apply') {
      post(channel, { type: 'result', ...(await applyEditedTable(ctx, editor, message.table)) });
    }
  };
  const popup = platform.openPopup(url, width, height);
  if (!popup) {
    channel.close();
    ctx.state.runtimeError = ctx.t('浏览器阻止了编辑窗口，请允许本站打开弹窗。');
    ctx.refreshStatus();
    return;
  }
  watchClosed(
    () => popup.closed,
    () => channel.close(),
  );
}

/**
 * Applies a table sent back by an editor: writes it as a workbook under the applied
 * settings, validates it, and makes it the window's list. Refused when the window's
 * file is no longer the one the editor was opened on, before or after writing. Yields
 * the answer for the editor.
 */
export async function applyEditedTable(ctx, editor, table) {
  const { state, t } = ctx;
  const { token } = editor;
  const refusal = () => ({ token, ok: false, issues: [t('主窗口已导入其他文件，请重新打开编辑窗口。')] });
  const sameFile = () => state.fileChange === editor.fileChange;
  if (!sameFile()) return refusal();
  let written;
  try {
    written = await writeDeviceTable(table, state.settings);
  } catch (error) {
    const issues = issuesOf(error, (text) => t('应用编辑失败：{error}', { error: text }));
    return { token, ok: false, issues };
  }
  if (!sameFile()) return refusal();

  if (editor.isNew && !editor.fileMade) {
    const source = new File([written.bytes], editor.fileName, { type: spreadsheetType });
    state.file = { name: editor.fileName, size: source.size, source };
    state.fileChange += 1;
    editor.fileChange = state.fileChange;
    editor.fileMade = true;
  }
  Object.assign(state, {
    buffer: written.bytes,
    data: written.data,
    edited: true,
    issues: [],
    runtimeError: '',
    settingsError: '',
    status: t(editor.isNew ? '已根据新建清单生成预览图' : '已根据编辑后的清单更新预览图'),
  });
  ctx.refreshView();
  return {
    token,
    ok: true,
    devices: written.data.devices.length,
    racks: written.data.racks.length,
    settings: structuredClone(state.settings),
  };
}
