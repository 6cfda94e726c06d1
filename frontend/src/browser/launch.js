// Workbooks the operating system hands to the installed browser edition ("Open with
// Velmora", or a double click on an .xlsx file). Each launch imports its first file
// through the main window's importFile, the path the file chooser takes, so the same
// pre-checks, messages and status texts apply; a later launch replaces the held file as
// any new import does.

/** The file of a launch: its first file handle's contents, or null when it carries none. */
export async function launchedFile(params) {
  const handles = Array.from(params?.files ?? []);
  const handle = handles.find((h) => h && h.kind !== 'directory' && typeof h.getFile === 'function');
  if (!handle) return null;
  try {
    return await handle.getFile();
  } catch (error) {
    // The file went away (or access was withdrawn) between the launch and the read: hand
    // over a file that fails to read, so the import reports it as any unreadable file.
    return unreadable(String(handle.name ?? ''), error);
  }
}

/** A file whose bytes cannot be read. Its size is unknown; one byte keeps it clear of the empty-file check. */
function unreadable(name, error) {
  return { name, size: 1, arrayBuffer: () => Promise.reject(error) };
}

/**
 * Takes launched files from the browser's launch queue for `importFile`. Returns false
 * where the browser has no launch queue (not installed, or no file handling).
 */
export function consumeLaunchedFiles(importFile, queue = globalThis.launchQueue) {
  if (!queue || typeof queue.setConsumer !== 'function') return false;
  queue.setConsumer(async (params) => {
    const file = await launchedFile(params);
    if (file) await importFile(file);
  });
  return true;
}

/** The channel on which the windows a main window opened pass launched files to it. */
export const launchPrefix = 'rack-launch-';

/**
 * For a launch that lands in an editor or preview window (the program's most recently used
 * window takes the launch): the file goes to the main window named `owner`, which imports
 * it as if it had been launched there.
 */
export function forwardLaunchedFiles(owner, queue = globalThis.launchQueue) {
  if (!owner || !queue || typeof queue.setConsumer !== 'function' || typeof BroadcastChannel !== 'function') return false;
  queue.setConsumer(async (params) => {
    const file = await launchedFile(params);
    if (!file) return;
    const channel = new BroadcastChannel(launchPrefix + owner);
    if (file instanceof Blob) {
      channel.postMessage({ file });
    } else {
      // A file that could not be read travels as its name and the reason.
      const reason = await file.arrayBuffer().catch((error) => (error instanceof Error ? error.message : String(error)));
      channel.postMessage({ name: file.name, reason });
    }
    channel.close();
  });
  return true;
}

/** The main window's side: files forwarded by the windows it opened are imported here. */
export function receiveForwardedLaunches(owner, importFile) {
  if (!owner || typeof BroadcastChannel !== 'function') return null;
  const channel = new BroadcastChannel(launchPrefix + owner);
  channel.onmessage = ({ data }) => {
    if (data?.file instanceof Blob) importFile(data.file);
    else if (data && typeof data.name === 'string') importFile(unreadable(data.name, new Error(String(data.reason))));
  };
  return channel;
}
