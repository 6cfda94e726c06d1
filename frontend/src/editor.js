// Editor window entry.
import { startEditor } from './editor/editor-window.js';

startEditor();
