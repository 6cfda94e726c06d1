// The page's channel to the desktop shell: sends requests, matches replies, hands
// events to their listeners. The wire protocol is described in host/BRIDGE.md.

const hub = typeof window !== 'undefined' ? window.__velmoraShell : undefined;

/** True inside the desktop shell (the host set up the channel before the page ran). */
export const inShell = Boolean(hub);

/** The label of the window this page runs in ("main", "rack-editor-…"), or null. */
export const currentLabel = hub ? hub.label : null;

let nextId = 1;
const pending = new Map(); // request id → { resolve, reject, onValue }
const listeners = new Map(); // listener id → handler
// Declared before the channel connects below: it hands over queued host messages at once.
const openedFiles = []; // files the program was started with, until a handler takes them
let openedFilesHandler = null;

function receive(message) {
  if (message.kind === 'reply') {
    const request = pending.get(message.id);
    if (!request) return;
    pending.delete(message.id);
    if (message.ok) {
      request.onValue?.(message.value);
      request.resolve(message.value);
    } else {
      request.reject(message.error);
    }
  } else if (message.kind === 'event') {
    const event = { event: message.event, payload: message.payload, target: message.target ?? null };
    for (const id of message.listeners) {
      const handler = listeners.get(id);
      if (handler) {
        try {
          handler(event);
        } catch (error) {
          console.error(error);
        }
      }
    }
  } else if (message.kind === 'drop') {
    deliverDrop(message);
  } else if (message.kind === 'open') {
    for (const f of message.files) openedFiles.push(openedFile(f));
    handOpenedFiles();
  }
}

if (hub) hub.connect(receive);

function isByteArray(value) {
  if (value instanceof Uint8Array || value instanceof ArrayBuffer) return true;
  if (!Array.isArray(value) || value.length === 0) return false;
  for (let i = 0; i < value.length; i++) {
    const v = value[i];
    // True only for the numbers 0 to 255 that are whole (texts, booleans, fractions,
    // negatives and NaN all differ from their masked value).
    if ((v & 255) !== v) return false;
  }
  return true;
}

const BASE64 = new TextEncoder().encode('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/');

// Standard base64 of a byte array (a Uint8Array, ArrayBuffer or array of bytes).
export function toBase64(value) {
  const b = value instanceof ArrayBuffer ? new Uint8Array(value) : value;
  const n = b.length;
  const out = new Uint8Array(Math.ceil(n / 3) * 4);
  let o = 0;
  let i = 0;
  for (; i + 2 < n; i += 3) {
    const v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
    out[o++] = BASE64[v >> 18];
    out[o++] = BASE64[(v >> 12) & 63];
    out[o++] = BASE64[(v >> 6) & 63];
    out[o++] = BASE64[v & 63];
  }
  if (i < n) {
    const v = (b[i] << 16) | (i + 1 < n ? b[i + 1] << 8 : 0);
    out[o++] = BASE64[v >> 18];
    out[o++] = BASE64[(v >> 12) & 63];
    out[o++] = i + 1 < n ? BASE64[(v >> 6) & 63] : 61;
    out[o++] = 61;
  }
  return new TextDecoder().decode(out);
}

/**
 * Sends one request to the shell. Resolves with the reply's value; rejects with the
 * reply's error text.
 */
export function request(op, fields = {}, onValue, binary) {
  if (!hub) return Promise.reject('not running in the desktop shell');
  const id = nextId++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject, onValue });
    try {
      hub.post(JSON.stringify({ id, op, ...fields }), binary);
    } catch (error) {
      pending.delete(id);
      reject(String(error?.message ?? error));
    }
  });
}

/**
 * Calls a host command with one object of named arguments. Resolves with the command's
 * JSON value; rejects with its error text. Byte arrays (arrays of integers 0–255, or a
 * Uint8Array) travel outside the JSON text (as a request body, or as base64) and reach the
 * command as the same array of bytes.
 */
export async function invoke(cmd, args = {}) {
  let plain = args;
  let uploads;
  let binary;
  if (args && typeof args === 'object' && !Array.isArray(args)) {
    plain = {};
    for (const [key, value] of Object.entries(args)) {
      if (!isByteArray(value)) {
        plain[key] = value;
        continue;
      }
      // Sent ahead as a request body (raw bytes); base64 beside the message otherwise.
      const token = crypto.randomUUID();
      const bytes = value instanceof ArrayBuffer ? new Uint8Array(value) : value instanceof Uint8Array ? value : Uint8Array.from(value);
      const sent = await fetch(UPLOAD_PATH + token, { method: 'POST', body: bytes }).then((r) => r.ok, () => false);
      if (sent) {
        uploads ??= {};
        uploads[key] = token;
      } else {
        binary ??= {};
        binary[key] = toBase64(bytes);
      }
    }
  }
  return request('invoke', uploads ? { cmd, args: plain, uploads } : { cmd, args: plain }, undefined, binary);
}

const UPLOAD_PATH = '/__shell/bytes/';

/** Registers a handler for an event, as the listener `id` (used by event.js). */
export function addListener(id, handler) {
  listeners.set(id, handler);
}

export function removeListener(id) {
  listeners.delete(id);
}

export function fromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Files the program was started with (velmora-desktop FILE). The shell reads the named
// file and sends it like a dropped one once the page has loaded; a file it could not read
// (missing, a folder, no permission) comes with an error text instead of contents. They
// wait here until the window's logic takes them.
function openedFile(f) {
  if (f.error != null) return { file: new File([], f.name), error: String(f.error) };
  return { file: droppedFile(f), error: null };
}

function handOpenedFiles() {
  if (!openedFilesHandler) return;
  for (const { file, error } of openedFiles.splice(0)) openedFilesHandler(file, error);
}

/** Registers `handler(file, error)` for files the program was started with; earlier ones are handed over at once. */
export function onOpenedFile(handler) {
  openedFilesHandler = handler;
  handOpenedFiles();
}

function droppedFile(f) {
  const file = new File(f.data == null ? [] : [fromBase64(f.data)], f.name, {
    type: f.type,
    lastModified: f.lastModified,
  });
  // Too large to hand over: the page sees its real size and refuses it by that.
  if (f.data == null) Object.defineProperty(file, 'size', { value: f.size });
  return file;
}

// Files the user dragged onto the window from another program. The shell captures such
// drops (the web view would hand the page no File objects) and sends the dropped files'
// names and contents; here they become File objects in a drop event at the drop point,
// so the page's ordinary drop handlers take them as from any browser.
function deliverDrop(message) {
  const files = message.files.map(droppedFile);
  const transfer = new DataTransfer();
  for (const file of files) transfer.items.add(file);
  const target = document.elementFromPoint(message.x, message.y) ?? document.body;
  const init = {
    bubbles: true,
    cancelable: true,
    composed: true,
    clientX: message.x,
    clientY: message.y,
    dataTransfer: transfer,
  };
  target.dispatchEvent(new DragEvent('dragenter', init));
  const over = new DragEvent('dragover', init);
  target.dispatchEvent(over);
  // As in a browser: only an element that accepted the drag over it gets the drop.
  if (over.defaultPrevented) {
    target.dispatchEvent(new DragEvent('drop', init));
  } else {
    target.dispatchEvent(new DragEvent('dragleave', init));
  }
}
