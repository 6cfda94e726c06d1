// The two platform adapters offer the same members, so the windows' logic never asks
// which one it runs on; and the browser edition's channel messages keep their documented
// forms (type inside the message, the preview's bare "ready", the language broadcast
// without a type). Runs in node on the page modules themselves.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import shell from '../../frontend/src/shell/index.js';
import browser from '../../frontend/src/browser/index.js';
import { browserEvent, browserMessage, events } from '../../frontend/src/window-link.js';

test('both adapters offer the same members, of the same kinds', () => {
  const shape = (adapter) => Object.fromEntries(Object.entries(adapter).map(([name, value]) => [name, typeof value]));
  assert.deepEqual(shape(shell), shape(browser));
  assert.equal(shell.available, false, 'no bridge under node');
  for (const name of ['saveFile', 'openChannel', 'openWindow', 'setWindowTitle', 'print', 'onOpenedFile']) {
    assert.equal(typeof browser[name], 'function', name);
  }
  // Their channels too.
  const shellChannel = shell.openChannel('rack-preview-x');
  const browserChannel = browser.openChannel('rack-preview-x');
  try {
    assert.deepEqual(shape(shellChannel), shape(browserChannel));
  } finally {
    shellChannel.close();
    browserChannel.close();
  }
});

test('events travel as the browser edition\'s messages and back', () => {
  const token = '0f0e0d0c-0b0a-4908-8706-050403020100';
  const cases = [
    { event: events.previewReady, payload: { token }, message: { type: 'ready' }, received: {} },
    { event: events.previewData, payload: { html: '<p>', language: 'en' }, message: { type: 'data', html: '<p>', language: 'en' } },
    { event: events.editorReady, payload: { token }, message: { type: 'ready', token } },
    { event: events.editorInit, payload: { token, error: 'x' }, message: { type: 'init', token, error: 'x' } },
    { event: events.editorApply, payload: { token, table: { rows: [] } }, message: { type: 'apply', token, table: { rows: [] } } },
    { event: events.editorResult, payload: { token, ok: true }, message: { type: 'result', token, ok: true } },
    { event: events.languageChange, payload: { owner: token, language: 'en', html: '' }, message: { owner: token, language: 'en', html: '' } },
  ];
  for (const { event, payload, message, received = payload } of cases) {
    assert.deepEqual(browserMessage(event, payload), message, event);
    assert.deepEqual(browserEvent(message, [event]), { event, payload: received }, event);
  }
  // A channel takes only the events it listens for; other messages and non-objects are dropped.
  assert.equal(browserEvent({ type: 'apply', token }, [events.editorInit, events.editorResult]), null);
  assert.equal(browserEvent('ready', [events.previewReady]), null);
  assert.equal(browserEvent(null, [events.languageChange]), null);
  assert.deepEqual(browserEvent({ type: 'result', token }, [events.editorInit, events.editorResult]).event, events.editorResult);
});
