// The browser-edition adapter: the same members as the desktop shell adapter (see
// shell/index.js) for pages that run in a plain browser. There is no command bridge, no
// native dialog and no native title; files are handed to the user as downloads, windows
// are pop-ups and talk over BroadcastChannel.
import { browserMessage, browserEvent } from '../window-link.js';
import { consumeLaunchedFiles, forwardLaunchedFiles, receiveForwardedLaunches } from './launch.js';
import { registerOfflineWorker } from './offline.js';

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

/**
 * A channel over the BroadcastChannel `name`, which belongs to one exchange (one token or
 * one owner): messages carry their type inside (window-link.js). With a `token`, a
 * message without one is the channel's own and reaches the handlers with it filled in;
 * one carrying another token is dropped.
 */
function openChannel(name, { token = null } = {}) {
  if (typeof BroadcastChannel !== 'function') throw new Error('BroadcastChannel is not available');
  const channel = new BroadcastChannel(name);
  const handlers = new Map(); // event → handler
  let closed = false;
  channel.onmessage = ({ data }) => {
    const received = browserEvent(data, handlers.keys());
    if (!received) return;
    const payload = token === null ? received.payload : { token, ...received.payload };
    if (token !== null && payload.token !== token) return;
    handlers.get(received.event)(payload);
  };
  return {
    async listen(event, handler) {
      handlers.set(event, handler);
    },
    // Structured clone needs no preparing.
    prepare() {},
    async send(event, payload) {
      // A channel closed meanwhile: the window it served is gone.
      if (!closed) channel.postMessage(browserMessage(event, payload));
    },
    close() {
      closed = true;
      channel.close();
    },
  };
}

export const browser = Object.freeze({
  kind: 'browser',
  available: true,
  currentLabel: null,
  // A plain page has no native title of its own beyond the document's.
  setWindowTitle: () => Promise.resolve(),
  // The browser's own print dialog; a page learns nothing of what the user chose there.
  print: () => {
    window.print();
    return Promise.resolve('opened');
  },
  async saveFile({ bytes, fileName, mediaType }) {
    downloadBytes(bytes, fileName, mediaType);
    return { downloaded: fileName };
  },
  openChannel,
  /** A pop-up window; null when the browser refused it. */
  async openWindow({ url, width, height }) {
    const popup = window.open(url, '_blank', `popup,width=${width},height=${height}`);
    return popup ? { isClosed: () => popup.closed } : null;
  },
  // The links are ordinary links to the release archives.
  followDownloadLink: () => Promise.resolve(),
  // Files opened with the installed program, in this window or forwarded by the windows it opened.
  onOpenedFile(handler, { owner }) {
    const take = (file) => handler(file, null);
    consumeLaunchedFiles(take);
    receiveForwardedLaunches(owner, take);
  },
  forwardOpenedFiles: (owner) => {
    forwardLaunchedFiles(owner);
  },
  keepOfflineCopy: () => registerOfflineWorker(),
  /**
   * A file dropped outside the drop zone would be opened in place of the page, losing the
   * held list and unapplied settings: file drags are refused everywhere `accepts` declines.
   */
  refuseStrayFileDrops(accepts) {
    const carriesFiles = (event) => Array.from(event.dataTransfer?.types ?? []).includes('Files');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      window.addEventListener(type, (event) => {
        if (!carriesFiles(event) || accepts(event.target)) return;
        event.preventDefault();
        if (type !== 'drop') event.dataTransfer.dropEffect = 'none';
      });
    }
  },
  templatesFromWebHost: true,
  // The core's encoder where the canvas's bands can be copied out as frames (Chromium),
  // else the canvas's own (png-canvas.js, bench/interactions).
  pngEncoder: 'auto',
});

export default browser;
