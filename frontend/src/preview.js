// Enlarged preview window entry: the composition root of the preview window.
import platform from './platform.js';
import { startPreview } from './preview/preview-window.js';
import { readWindowAddress } from './window-link.js';

startPreview(platform);
// A file opened with the installed program while this window was the active one goes to its main window.
platform.forwardOpenedFiles(readWindowAddress().owner);
