// Main window entry.
import { startMainWindow } from './main/main-window.js';

startMainWindow().catch((error) => {
  // Without the core there is no catalogue to translate with: say it plainly.
  const app = document.getElementById('app');
  const message = document.createElement('p');
  message.className = 'start-failure';
  message.textContent = `处理失败：${error instanceof Error ? error.message : String(error)}`;
  app.replaceChildren(message);
});
