// The window this page runs in.
import { currentLabel, request } from './core.js';

export const label = currentLabel;

/** Sets this window's native title. */
export function setTitle(title) {
  return request('window.setTitle', { args: { title } });
}

/** This window's inner size in logical pixels: { width, height }. */
export function innerSize() {
  return request('window.innerSize');
}

/** The labels of the windows open now. */
export function windowLabels() {
  return request('window.list');
}
