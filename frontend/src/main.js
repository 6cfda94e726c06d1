// Main window entry: the composition root of the main window.
import { importFile, ownerId, startMainWindow } from './main/main-window.js';
import { inShell } from './platform.js';
import { consumeLaunchedFiles, receiveForwardedLaunches } from './browser/launch.js';
import { registerOfflineWorker } from './browser/offline.js';

startMainWindow()
  .then(() => {
    if (inShell) return;
    // The browser edition: files opened with the installed program, and its offline copy.
    consumeLaunchedFiles(importFile);
    receiveForwardedLaunches(ownerId, importFile);
    registerOfflineWorker({ inShell });
  })
  .catch((error) => {
    // Without the core there is no catalogue to translate with: say it plainly.
    const app = document.getElementById('app');
    const message = document.createElement('p');
    message.className = 'start-failure';
    message.textContent = `处理失败：${error instanceof Error ? error.message : String(error)}`;
    app.replaceChildren(message);
  });
