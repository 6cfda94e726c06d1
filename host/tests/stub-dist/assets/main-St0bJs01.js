// Stand-in for the main window's logic: loads the WebAssembly core, shows a drop zone
// and offers the shell adapter to the test driver.
import { shellBridge as shell } from '../shell/index.js';
import { mountDropZone } from './dropzone-St0bJs03.js';

const { instance } = await WebAssembly.instantiateStreaming(fetch(new URL('./core-St0bW4sm.wasm', import.meta.url)));
const state = { wasmSum: instance.exports.add(2, 3), drops: [] };
window.stub = { state, shell };

const app = document.getElementById('app');
app.innerHTML = `<h1>Velmora</h1><p id="wasm">WebAssembly: 2 + 3 = ${state.wasmSum}</p>
  <p id="shell">shell: ${shell.kind}, window ${shell.currentLabel}</p>`;
mountDropZone(app, state.drops);
