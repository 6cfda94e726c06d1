// Editor window entry.
import { startEditor } from './editor/editor-window.js';
import { inShell } from './platform.js';
import { readWindowAddress } from './window-link.js';
import { forwardLaunchedFiles } from './browser/launch.js';

startEditor();
// A file opened with the installed browser edition while this window was the active one.
if (!inShell) forwardLaunchedFiles(readWindowAddress().owner);
