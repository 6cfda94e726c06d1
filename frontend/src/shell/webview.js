// Creating windows that show an embedded page.
import { request } from './core.js';

/**
 * Opens a new window. `url` is an embedded page's address, relative to the pages
 * ("preview.html?token=…"). Resolves once the window exists; rejects with the shell's
 * error text (label taken, address outside the embedded pages, not allowed).
 */
export function createWindow({ label, url, title, width, height, resizable = true, center = false }) {
  return request('window.create', { args: { label, url, title, width, height, resizable, center } });
}
