// Enlarged preview window entry.
import { startPreview } from './preview/preview-window.js';
import { inShell } from './platform.js';
import { readWindowAddress } from './window-link.js';
import { forwardLaunchedFiles } from './browser/launch.js';

startPreview();
// A file opened with the installed browser edition while this window was the active one.
if (!inShell) forwardLaunchedFiles(readWindowAddress().owner);
