// Editor window entry: the composition root of the editor window.
import platform from './platform.js';
import { startEditor } from './editor/editor-window.js';
import { readWindowAddress } from './window-link.js';

startEditor(platform);
// A file opened with the installed program while this window was the active one goes to its main window.
platform.forwardOpenedFiles(readWindowAddress().owner);
