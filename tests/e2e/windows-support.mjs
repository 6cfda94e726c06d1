// Support for the secondary-window tests: opening the pop-ups the main window opens,
// switching the main window's language, reading the editor's state from its page.
import { chooseFile, settledHeadline } from './mainwindow-support.mjs';

/** Clicks `selector` in the main page and resolves with the pop-up it opened, loaded. */
export async function popupFrom(page, selector) {
  const [popup] = await Promise.all([page.context().waitForEvent('page'), page.click(selector)]);
  await popup.waitForLoadState('domcontentloaded');
  return popup;
}

/** Switches the main window's language as its language select does. */
export async function switchLanguage(page, code) {
  await page.evaluate((value) => {
    const select = document.getElementById('language');
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }, code);
  await page.waitForFunction((value) => document.documentElement.lang === value, code);
}

/** Imports a workbook into the main window and waits for the result. */
export async function importList(page, name, bytes) {
  await chooseFile(page, name, bytes);
  return settledHeadline(page);
}

/** Opens the editor from the main window's button and waits for its grid. */
export async function openEditor(page, selector = '#editFile') {
  const editor = await popupFrom(page, selector);
  await editor.waitForSelector('.editor-grid');
  return editor;
}

export async function editorMessage(editor) {
  return editor.$eval('#editorMessage', (el) => ({ text: el.textContent, error: el.classList.contains('error') }));
}

/** Waits until the editor's message area shows something other than `busyText`. */
export async function settledMessage(editor, busyTexts = ['正在', 'Updating', 'Validating', '更新中']) {
  await editor.waitForFunction(
    (texts) => {
      const text = document.getElementById('editorMessage')?.textContent ?? '';
      return !texts.some((t) => text.startsWith(t)) && !document.getElementById('applySheet').disabled;
    },
    busyTexts,
  );
  return editorMessage(editor);
}

export async function pagerText(editor) {
  return editor.textContent('.editor-footer nav span');
}

/** Status headline of the main window. */
export async function headline(page) {
  return page.textContent('#statusContent .status-main strong');
}
