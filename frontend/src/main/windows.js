// The main window's side of the secondary windows: the enlarged preview, the table
// editor and the language broadcast to the windows it opened. `createWindowLinks` takes
// what they need: the platform adapter, the window's state (with its `ownerId`) and its
// `render` (the DOM writer).
//
// Every exchange runs over a channel of the platform (the shell's named events inside the
// desktop program; in a plain browser one BroadcastChannel per opened window,
// "rack-preview-…" or "rack-editor-…", and one for the language broadcast).
import { buildPreviewMarkup, newDeviceTable, readDeviceTable, translate, writeDeviceTable } from '../core-api.js';
import { editorPrefix, events, languagePrefix, previewPrefix, windowAddress } from '../window-link.js';
import { whenIdle } from '../idle.js';
import { mark } from '../profile.js';
import { errorText, isInputError, issuesOf, makeUuid, spreadsheetType } from '../page-common.js';
import { previewTexts } from '../preview/texts.js';

/** Preferred sizes and margins of the secondary windows, in logical pixels. */
const previewSize = { width: 1100, height: 800, marginX: 40, marginY: 60 };
const editorSize = { width: 1240, height: 780, marginX: 40, marginY: 60 };

/** How long after an import or an apply the main window starts reading the table for the editor. */
const tableReadDelayMs = 250;
/** How long the main window answers repeated "ready" messages of one preview after its first answer. */
const previewChannelLingerMs = 1000;
/** How often a secondary window that is still served is checked for having been closed. */
const windowWatchMs = 1000;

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

// ── Enlarged preview and table editor ──

export function createWindowLinks({ platform, state, render }) {
  const t = (key, params) => translate(key, state.settings.language, params);
  // The language broadcast's channel, open for the life of the page (none where a browser
  // has no BroadcastChannel: the windows then keep the language they were opened in).
  let languageChannel = null;
  try {
    languageChannel = platform.openChannel(languagePrefix + state.ownerId);
  } catch {
    languageChannel = null;
  }

  /** Tells every window this one opened about a language switch. */
  async function announceLanguage(payload) {
    try {
      await languageChannel?.send(events.languageChange, { ...payload, texts: previewTexts(translate, payload.language) });
    } catch {
      // A window that cannot be told keeps its language until it is opened again.
    }
  }

  // The held workbook's table, read once per workbook and language. It is read when the
  // window is next idle after an import or an apply (with a large list, Edit is a likely
  // next step), so that Edit does not wait for it; an editor opened sooner reads it then.
  let heldTable = { bytes: null, language: '', read: null };

  function tableOf(bytes, language) {
    if (heldTable.bytes !== bytes || heldTable.language !== language) {
      const read = readDeviceTable(bytes, language).then(
        (table) => {
          mark('main: table read');
          return { table };
        },
        (error) => ({ error }),
      );
      heldTable = { bytes, language, read };
    }
    return heldTable.read;
  }

  /** Reads the held workbook's table when the window is idle (nothing without a workbook). */
  function readTableWhenIdle() {
    const bytes = state.buffer;
    if (!bytes) {
      heldTable = { bytes: null, language: '', read: null };
      return;
    }
    const run = () => {
      if (state.buffer === bytes) tableOf(bytes, state.settings.language);
    };
    // Not in the frames that show the new diagram: a moment later, when nothing else runs.
    whenIdle(run, { delay: tableReadDelayMs });
  }

  function reportOpenFailure(key, error) {
    state.runtimeError = t(key, { error: errorText(error) });
    render();
  }

  /**
   * Opens the enlarged preview of the diagram held now; does nothing without a diagram.
   * The fragment is built now: the window shows the diagram of this moment. Every "ready"
   * of the window is answered; the channel closes a second after the first answer, or
   * once the window has gone without announcing itself.
   */
  async function openPreviewWindow() {
    if (!state.data) return;
    let channel = null;
    let stopWatch = null;
    try {
      const token = makeUuid();
      const label = previewPrefix + token;
      const url = windowAddress('preview.html', { token, language: state.settings.language, owner: state.ownerId });
      const html = buildPreviewMarkup(state.data, state.settings);
      const { width, height } = windowSize(previewSize);
      const title = t('机柜图放大预览');
      const { language } = state.settings;
      const dataPayload = { html, language, texts: previewTexts(translate, language) };

      channel = platform.openChannel(label, { token, peer: label });
      // Readied while the window starts (in the desktop program: deflated for the host).
      channel.prepare(dataPayload);
      const openChannel = channel;
      let closing = 0;
      await channel.listen(events.previewReady, () => {
        openChannel.send(events.previewData, dataPayload).catch(() => {});
        closing ||= setTimeout(() => {
          stopWatch?.();
          openChannel.close();
        }, previewChannelLingerMs);
      });
      const opened = await platform.openWindow({ label, url, title, width, height });
      if (!opened) throw new Error(t('浏览器阻止了弹出窗口，请允许本站打开弹窗'));
      stopWatch = watchClosed(
        () => opened.isClosed(),
        () => {
          clearTimeout(closing);
          openChannel.close();
        },
      );
    } catch (error) {
      stopWatch?.();
      channel?.close();
      reportOpenFailure('无法打开预览窗口：{error}', error);
    }
  }

  /**
   * Opens the table editor on the held workbook, or on a blank table for a new list. The
   * channel serves the editor, reloads included, until its window has gone.
   */
  async function openEditorWindow(isNew) {
    if (!isNew && !(state.file && state.buffer)) return;
    let channel = null;
    try {
      const token = makeUuid();
      const label = editorPrefix + token;
      const language = state.settings.language;
      const url = windowAddress('editor.html', { token, language, owner: state.ownerId, isNew });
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
      // The table (read ahead when the window was idle, or now) and its message are readied
      // while the window starts: the window is asked for first, so that a desktop window's
      // page loads meanwhile.
      const initPayload = async () => {
        const { table, error } = isNew
          ? await newDeviceTable(language).then(
              (blank) => ({ table: blank }),
              (failure) => ({ error: failure }),
            )
          : await tableOf(bytes, language);
        if (!table) {
          const text = isInputError(error) ? error.issues.join('；') : t('读取表格失败：{error}', { error: errorText(error) });
          return { token, error: text };
        }
        return { token, table, settings: structuredClone(state.settings), fileName: editor.fileName, isNew: editor.isNew };
      };
      let prepared = null;

      channel = platform.openChannel(label, { token, peer: label });
      const openChannel = channel;
      await channel.listen(events.editorReady, async () => {
        const pending = prepared ?? initPayload();
        prepared = null;
        openChannel.send(events.editorInit, await pending).catch(() => {});
      });
      await channel.listen(events.editorApply, async (payload) => {
        openChannel.send(events.editorResult, await applyEditedTable(editor, payload.table)).catch(() => {});
      });
      const opening = platform.openWindow({ label, url, title, width, height });
      prepared = initPayload().then((payload) => {
        openChannel.prepare(payload);
        return payload;
      });
      const opened = await opening;
      if (!opened) {
        prepared = null;
        channel.close();
        state.runtimeError = t('浏览器阻止了编辑窗口，请允许本站打开弹窗。');
        render();
        return;
      }
      watchClosed(
        () => opened.isClosed(),
        () => openChannel.close(),
      );
    } catch (error) {
      channel?.close();
      reportOpenFailure('无法打开编辑窗口：{error}', error);
    }
  }

  /**
   * Applies a table sent back by an editor: writes it as a workbook under the applied
   * settings, validates it, and makes it the window's list. Refused when the window's
   * file is no longer the one the editor was opened on, before or after writing. Yields
   * the answer for the editor.
   */
  async function applyEditedTable(editor, table) {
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
    render();
    readTableWhenIdle();
    return {
      token,
      ok: true,
      devices: written.data.devices.length,
      racks: written.data.racks.length,
      settings: structuredClone(state.settings),
    };
  }

  return { announceLanguage, openPreviewWindow, openEditorWindow, readTableWhenIdle };
}
