// The browser-edition adapter: the same small interface as the desktop shell adapter
// (shell/index.js) for pages that run in a plain browser. There is no command bridge,
// no native dialog and no native title; files are handed to the user as downloads and
// windows talk over BroadcastChannel.

const unavailable = (what) => Promise.reject(`${what} is only available in the desktop program`);

/** How long a temporary object address of a download stays valid. */
export const objectUrlLifetimeMs = 60_000;

/**
 * Offers bytes as a download named `fileName`: a temporary link to an object address,
 * clicked and removed at once; the address is released 60 seconds later.
 */
export function downloadBytes(bytes, fileName, mediaType) {
  const url = URL.createObjectURL(new Blob([bytes], { type: mediaType }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.rel = 'noopener';
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), objectUrlLifetimeMs);
}

export const browser = Object.freeze({
  kind: 'browser',
  available: true,
  currentLabel: null,
  invoke: (cmd) => unavailable(`command ${cmd}`),
  emit: () => unavailable('window events'),
  emitTo: () => unavailable('window events'),
  listen: () => unavailable('window events'),
  createWindow: () => unavailable('native windows'),
  // A plain page has no native title of its own beyond the document's.
  setWindowTitle: () => Promise.resolve(),
  windowLabels: () => unavailable('the window list'),
  saveDialog: () => unavailable('the save dialog'),
  // The browser's own print dialog; a page learns nothing of what the user chose there.
  print: () => {
    window.print();
    return Promise.resolve('opened');
  },
  downloadBytes,
  /** A BroadcastChannel of that name, or null where the browser has none. */
  openChannel: (name) => (typeof BroadcastChannel === 'function' ? new BroadcastChannel(name) : null),
  /** Opens a pop-up window; null when the browser refused it. */
  openPopup: (url, width, height) => window.open(url, '_blank', `popup,width=${width},height=${height}`),
});

export default browser;
