// The desktop shell adapter. Both adapters (this one and browser/index.js) offer the same
// members, so the windows' logic never asks which platform it runs on:
//
//   kind                              "desktop" or "browser"
//   setWindowTitle(title)             → Promise; the native title of this window
//   print()                           → Promise<"printed" | "cancelled" | "opened">: the
//                                       platform's print dialog for this window's page
//   saveFile({ bytes, fileName, mediaType, filterName, extension, language })
//                                     → Promise<{ saved: path } | { cancelled: true } | { downloaded: fileName }>
//   openChannel(name, { token, peer }) → a channel of one exchange between windows (below)
//   openWindow({ label, url, title, width, height })
//                                     → Promise<{ isClosed() } | null>; null when refused
//   followDownloadLink(event, key)    → Promise; a click on a release archive's link
//   onOpenedFile(handler, { owner })  handler(file, error) for files the program is opened with
//   forwardOpenedFiles(owner)         a secondary window hands such files to its main window
//   keepOfflineCopy()                 → Promise; the copy of the pages for use without network
//   refuseStrayFileDrops(accepts)     file drops outside `accepts(target)` do nothing
//   templatesFromWebHost              true where templates are fetched from the maker's host first
//   pngEncoder                        "canvas", "core" or "auto": the faster PNG encoder of the engine
//
// A channel: listen(event, handler(payload)) → Promise; send(event, payload) → Promise;
// prepare(payload), which readies a payload to be sent later unchanged; close(). Events
// and payloads are those of window-link.js. Here a channel rides on the shell's named
// events: `send` goes to the window labelled `peer` (to every window without
// one), and with a `token` only payloads carrying that token reach the handlers.
import { currentLabel, fromBase64, inShell, invoke, onOpenedFile as onShellOpenedFile, toBase64 } from './core.js';
import { emit, emitTo, listen } from './event.js';
import { setTitle, windowLabels } from './window.js';
import { createWindow } from './webview.js';
import { save, print } from './dialog.js';

// The host carries an event's payload as JSON text inside a script for the receiving page,
// so a large payload (a diagram's fragment, an editor's table) costs its size several times
// over on the way: serialised, parsed and written again by the host, parsed again by the
// page. Payloads whose JSON text is at least `deflateFrom` long cross deflated (about a
// tenth of the size for a fragment), in base64 under `deflatedKey`; the receiving channel
// restores them before anything else looks at them.
// Each message's steps are marked on the page's timeline for the benchmarks, as the pages'
// own profile marks are (the latest of a name is kept). This directory is also served on
// its own to the shell's tests, so it imports nothing from outside it.
function mark(name) {
  if (typeof performance?.mark !== 'function') return;
  performance.clearMarks(name);
  performance.mark(name);
}

const deflateFrom = 256 * 1024;
const deflatedKey = '__velmoraDeflated';
// A restored payload is refused past this size: no list the program reads holds more text
// (a workbook's unpacked parts are limited to 256 MiB in all), and a megabyte of deflated
// data from a misbehaving page must not restore to a gigabyte in the receiving window.
const restoredLimit = 256 * 1024 * 1024;

async function streamed(bytes, transform) {
  return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(transform)).arrayBuffer());
}

/** Inflates raw deflate data, refusing it once more than `limit` bytes have come out. */
async function inflated(bytes, limit) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const chunks = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.byteLength;
    if (total > limit) {
      reader.cancel().catch(() => {});
      throw new RangeError(`the message restores to more than ${limit} bytes`);
    }
    chunks.push(value);
  }
  const whole = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    whole.set(chunk, at);
    at += chunk.byteLength;
  }
  return whole;
}

async function packPayload(payload) {
  if (typeof CompressionStream !== 'function' || payload === null || typeof payload !== 'object') return payload;
  const text = JSON.stringify(payload);
  if (text.length < deflateFrom) return payload;
  const deflated = await streamed(new TextEncoder().encode(text), new CompressionStream('deflate-raw'));
  return { [deflatedKey]: toBase64(deflated) };
}

async function unpackPayload(payload) {
  if (!(payload && typeof payload === 'object' && typeof payload[deflatedKey] === 'string')) return payload;
  return JSON.parse(new TextDecoder().decode(await inflated(fromBase64(payload[deflatedKey]), restoredLimit)));
}

function openChannel(name, { token = null, peer = null } = {}) {
  const stops = [];
  let closed = false;
  // Messages are packed and unpacked one after the other, so they keep their order.
  let sending = Promise.resolve();
  let receiving = Promise.resolve();
  const prepared = new WeakMap(); // payload → its packing, started ahead by prepare()
  return {
    async listen(event, handler) {
      const stop = await listen(event, ({ payload: received }) => {
        mark(`${event}: arrived`);
        receiving = receiving.then(async () => {
          if (closed) return;
          let payload;
          try {
            payload = await unpackPayload(received);
          } catch (error) {
            // Not a payload this program packed: nothing reaches the handler, but it is said.
            console.error(`A message for "${event}" could not be restored:`, error);
            return;
          }
          mark(`${event}: restored`);
          if (closed) return;
          if (token !== null && !(payload && typeof payload === 'object' && payload.token === token)) return;
          try {
            handler(payload);
          } catch (error) {
            // Reported as uncaught, as it was when handlers ran straight from the host's
            // delivery; the messages after it still arrive.
            queueMicrotask(() => {
              throw error;
            });
          }
        });
      });
      if (closed) stop();
      else stops.push(stop);
    },
    prepare(payload) {
      if (payload === null || typeof payload !== 'object' || prepared.has(payload)) return;
      const packing = packPayload(payload);
      packing.catch(() => {});
      prepared.set(payload, packing);
    },
    send(event, payload) {
      mark(`${event}: sending`);
      const sent = sending.then(async () => {
        const packed = await (prepared.get(payload) ?? packPayload(payload));
        mark(`${event}: packed`);
        const answer = await (peer === null ? emit(event, packed) : emitTo(peer, event, packed));
        mark(`${event}: sent`);
        return answer;
      });
      sending = sent.catch(() => {});
      return sent;
    },
    close() {
      closed = true;
      for (const stop of stops.splice(0)) stop();
    },
  };
}

/** Opens a window of the shell; it has gone once the shell lists no window with its label. */
async function openWindow({ label, url, title, width, height }) {
  await createWindow({ label, url, title, width, height, resizable: true, center: true });
  return {
    async isClosed() {
      const labels = await windowLabels();
      return Array.isArray(labels) && !labels.includes(label);
    },
  };
}

/** Saves bytes: the save dialog, then the host's save_export. */
async function saveFile({ bytes, fileName, filterName, extension, language }) {
  const path = await save({ defaultPath: fileName, filters: [{ name: filterName, extensions: [extension] }] });
  if (path === null || path === undefined || path === '') return { cancelled: true };
  await invoke('save_export', { path, bytes, language });
  return { saved: path };
}

export const shell = Object.freeze({
  kind: 'desktop',
  available: inShell,
  currentLabel,
  setWindowTitle: setTitle,
  print,
  saveFile,
  openChannel,
  openWindow,
  // The page does not navigate: the host opens the archive's address.
  followDownloadLink(event, key) {
    event.preventDefault();
    return invoke('open_download', { platform: key });
  },
  onOpenedFile: (handler) => onShellOpenedFile(handler),
  // The shell hands a file to the main window itself.
  forwardOpenedFiles: () => {},
  // The program's pages come from the program itself.
  keepOfflineCopy: async () => null,
  // The shell captures files dropped from outside and delivers them at the drop point.
  refuseStrayFileDrops: () => {},
  templatesFromWebHost: false,
  // WebKitGTK's canvas encoder takes about twice as long as the core's (bench/exports_doc).
  pngEncoder: 'core',
});

/**
 * The shell's own operations beside the adapter, for pages that drive the bridge itself
 * (the host's test pages): invoke(cmd, args), emit, emitTo, listen(event, handler,
 * {target}), createWindow, windowLabels, saveDialog.
 */
export const shellBridge = Object.freeze({
  ...shell,
  invoke,
  emit,
  emitTo,
  listen,
  createWindow,
  windowLabels,
  saveDialog: save,
});

export default shell;
