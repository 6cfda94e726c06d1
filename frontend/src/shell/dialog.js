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
