// The browser edition's offline worker (sw.js, written beside the pages by the build):
// registered by the main window of the built pages served over http(s), through the
// browser edition's adapter (the desktop program serves its pages from its own scheme
// and has no use for it), and the development server has no sw.js.

/** True where the worker can and should run. */
// (The sources served as they are, without the build, have no import.meta.env and no sw.js.)
export function offlineWorkerWanted({ production = import.meta.env?.PROD === true, win = window } = {}) {
  return (
    production &&
    Boolean(win.navigator?.serviceWorker) &&
    win.isSecureContext === true &&
    (win.location.protocol === 'https:' || win.location.protocol === 'http:')
  );
}

/**
 * Registers the worker that keeps a copy of the pages for use without the network. A
 * failure leaves the pages as they are: they simply need the server on the next visit.
 */
export async function registerOfflineWorker() {
  if (!offlineWorkerWanted()) return null;
  try {
    // The worker's address is checked for a new build on every visit, past the HTTP cache.
    return await navigator.serviceWorker.register(new URL('sw.js', document.baseURI), { updateViaCache: 'none' });
  } catch (error) {
    console.warn('Velmora: offline copy not available:', error);
    return null;
  }
}
