// Main window entry.
import { loadCore, version, numberToText } from './core/velmora.js';

async function start() {
  const check = document.getElementById('coreCheck');
  try {
    await loadCore();
    document.getElementById('coreVersion').textContent = await version();
    check.textContent = `${await numberToText(1e21)} ${await numberToText(0.1 + 0.2)}`;
    check.dataset.state = 'ready';
  } catch (err) {
    check.textContent = `处理失败：${err instanceof Error ? err.message : String(err)}`;
    check.dataset.state = 'failed';
  }
}

start();
