// The desktop shell adapter: the small interface the pages use for everything outside
// the page itself. A browser-edition adapter offers the same members.
//
//   kind            "desktop"
//   available       true inside the desktop shell
//   currentLabel    this window's label, or null
//   invoke(cmd, args)                 → Promise<JSON value>, rejects with one error text
//   emit(event, payload)              → Promise, to every window
//   emitTo(label, event, payload)     → Promise, addressed to one window
//   listen(event, handler, {target})  → Promise<unlisten()>; handler({ event, payload, target })
//   createWindow({ label, url, title, width, height, resizable, center }) → Promise
//   setWindowTitle(title)             → Promise
//   windowLabels()                    → Promise<[label]>, the windows open now
//   saveDialog({ defaultPath, filters: [{ name, extensions }] }) → Promise<path | null>
//   print()                           → Promise<"printed" | "cancelled" | "opened">: the
//                                       platform's print dialog for this window's page
import { currentLabel, inShell, invoke } from './core.js';
import { emit, emitTo, listen } from './event.js';
import { setTitle, windowLabels } from './window.js';
import { createWindow } from './webview.js';
import { save, print } from './dialog.js';

export const shell = Object.freeze({
  kind: 'desktop',
  available: inShell,
  currentLabel,
  invoke,
  emit,
  emitTo,
  listen,
  createWindow,
  setWindowTitle: setTitle,
  windowLabels,
  saveDialog: save,
  print,
});

export default shell;
