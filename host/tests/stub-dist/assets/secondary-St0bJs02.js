// Stand-in for the editor and preview windows: listens for the data event, then
// announces itself, as the real secondary windows do.
import { shellBridge as shell } from '../shell/index.js';
import { mountDropZone } from './dropzone-St0bJs03.js';

const token = new URLSearchParams(location.search).get('token') ?? '';
const state = { received: [], drops: [] };
window.stub = { state, shell };
const app = document.getElementById('app');
app.innerHTML = `<h1>${document.title}</h1><p id="label">${shell.currentLabel}</p><div id="content">…</div>`;
mountDropZone(app, state.drops);
await shell.listen('rack-preview-data', ({ payload }) => {
  state.received.push(payload);
  document.getElementById('content').innerHTML = payload.html;
});
await shell.emit('rack-preview-ready', { token });
state.announced = true;
