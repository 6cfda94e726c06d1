// The main window's side of the secondary windows: the enlarged preview, the table
// editor and the language broadcast to the windows it opened.
//
// Each function takes the main window's context: { state, ownerId, t(key, params),
// refreshStatus(), refreshView(), buildPreviewFragment() }.
import { platform, inShell } from '../platform.js';

let languageChannel = null;

/** Opens what the language broadcast needs at start-up (the browser edition's channel). */
export function startWindowMessaging(ctx) {
  if (!inShell) languageChannel = platform.openChannel(`rack-language-${ctx.ownerId}`);
}

/** Tells every window this one opened about a language switch. */
export async function announceLanguage(ctx, payload) {
  try {
    if (inShell) await platform.emit('rack-language-change', payload);
    else languageChannel?.postMessage(payload);
  } catch {
    // A window that cannot be told keeps its language until it is opened again.
  }
}

function reportOpenFailure(ctx, key, error) {
  ctx.state.runtimeError = ctx.t(key, { error: errorText(error) });
  ctx.refreshStatus();
}

/** The message of a failure, or its text when it is only a text. */
export function errorText(error) {
  if (error && typeof error === 'object' && 'message' in error) return String(error.message);
  return String(error);
}

/**
 * Opens the enlarged preview of the diagram held now; does nothing without a diagram.
 * The preview window itself is not part of this build yet, so opening it is reported as
 * a failure of the window.
 */
export async function openPreviewWindow(ctx) {
  if (!ctx.state.data) return;
  reportOpenFailure(ctx, '无法打开预览窗口：{error}', ctx.t('预览窗口尚不可用'));
}

/** Opens the table editor on the held workbook, or on a blank table for a new list. */
export async function openEditorWindow(ctx, isNew) {
  if (!isNew && !(ctx.state.file && ctx.state.buffer)) return;
  reportOpenFailure(ctx, '无法打开编辑窗口：{error}', ctx.t('编辑窗口尚不可用'));
}
