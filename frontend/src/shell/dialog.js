// The native save-file dialog.
import { request } from './core.js';

/**
 * Asks the user where to save. `defaultPath` is a bare file name or a path; `filters`
 * is a list of { name, extensions: ["xlsx"] }. Resolves with the chosen path, or null
 * when the user cancels.
 */
export function save({ defaultPath = '', filters = [] } = {}) {
  return request('dialog.save', { args: { defaultPath, filters } });
}

/**
 * Prints this window's page through the shell's print operation with its print dialog.
 * Resolves with "printed" (sent to the printer or written to a file) or "cancelled".
 */
export function print() {
  return request('window.print', { args: {} });
}
