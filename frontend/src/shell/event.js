// Events between windows: emit to every window or to one window label, listen and
// stop listening.
import { addListener, removeListener, request } from './core.js';

/**
 * Listens for an event. `handler` receives { event, payload, target }. By default the
 * listener takes the event whatever window it was addressed to; with { target: label }
 * only events sent to every window or addressed to that label. Resolves with a function
 * that stops listening.
 */
export async function listen(event, handler, options = {}) {
  // The handler is in place before any event for the new listener can arrive.
  const id = await request('event.listen', { args: { event, target: options.target ?? null } }, (newId) =>
    addListener(newId, handler),
  );
  return () => unlisten(id);
}

/** Stops the listener with that id. */
export function unlisten(id) {
  removeListener(id);
  return request('event.unlisten', { args: { id } });
}

/** Sends an event to every window. */
export function emit(event, payload = null) {
  return request('event.emit', { args: { event, payload } });
}

/** Sends an event addressed to the window with that label. */
export function emitTo(target, event, payload = null) {
  return request('event.emitTo', { args: { target, event, payload } });
}
