// Stand-in for the editor and preview windows: listens for the data event, then
// announces itself, as the real secondary windows do.
import { shell } from '/shell/index.js';

const params = new URLSearchParams(location.search);
const token = params.get('token') ?? '';
const state = { received: [] };
window.stub = { state, shell };
const app = document.getElementById('app');
app.innerHTML = `<h1>${document.title}</h1><p id="label">${shell.currentLabel}</p><div id="content">…</div>`;
await shell.listen('rack-preview-data', ({ payload }) => {
  state.received.push(payload);
  document.getElementById('content').textContent = payload.html;
});
await shell.emit('rack-preview-ready', { token });
