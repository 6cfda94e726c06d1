// Enlarged preview window entry.
import { startPreview } from './preview/preview-window.js';

startPreview();
