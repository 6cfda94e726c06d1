// Stand-in for the main window's logic: loads the WebAssembly core, shows a drop zone
// and records what reaches it, and offers the shell adapter to the test driver.
import { shell } from '/shell/index.js';

const { instance } = await WebAssembly.instantiateStreaming(fetch('/assets/core-St0bW4sm.wasm'));
const state = { wasmSum: instance.exports.add(2, 3), drops: [] };
window.stub = { state, shell };

const app = document.getElementById('app');
app.innerHTML = `<h1>Velmora</h1><p id="wasm">WebAssembly: 2 + 3 = ${state.wasmSum}</p>
  <p id="shell">shell: ${shell.kind}, window ${shell.currentLabel}</p>
  <div id="drop-zone">拖放 .xlsx 文件到这里</div><ul id="dropped"></ul>`;
const zone = document.getElementById('drop-zone');
zone.addEventListener('dragover', (e) => { e.preventDefault(); zone.classList.add('over'); });
zone.addEventListener('dragleave', () => zone.classList.remove('over'));
zone.addEventListener('drop', async (e) => {
  e.preventDefault();
  zone.classList.remove('over');
  const files = [...(e.dataTransfer?.files ?? [])];
  const entry = { types: [...(e.dataTransfer?.types ?? [])], files: [] };
  for (const f of files) {
    const bytes = new Uint8Array(await f.arrayBuffer());
    entry.files.push({ name: f.name, size: f.size, head: [...bytes.slice(0, 4)] });
  }
  state.drops.push(entry);
  document.getElementById('dropped').insertAdjacentHTML('beforeend',
    `<li>${entry.files.map((f) => `${f.name} (${f.size})`).join(', ') || 'no files'}</li>`);
});
