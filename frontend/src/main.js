// Main window entry: the composition root of the main window, on the platform's adapter.
import platform from './platform.js';
import { startMainWindow } from './main/main-window.js';

startMainWindow(document.getElementById('app'), platform)
  .then(() => platform.keepOfflineCopy())
  .catch((error) => {
    // Without the core there is no catalogue to translate with: say it plainly.
    const app = document.getElementById('app');
    const message = document.createElement('p');
    message.className = 'start-failure';
    message.textContent = `处理失败：${error instanceof Error ? error.message : String(error)}`;
    app.replaceChildren(message);
  });
