// The enlarged preview window's own texts. The main window sends them, translated, with
// every fragment, so that the window shows the diagram without starting a core of its own
// (compiling the core took a new desktop window a third of a second of its thread, before
// the fragment could be inserted); the window translates them itself only when no main
// window has sent any.
const keys = {
  title: '机柜图放大预览',
  hint: '可缩放或滚动查看完整机柜图；将鼠标停在设备色块上查看详细信息。',
  zoom: '预览缩放',
  fit: '适应窗口',
  actual: '原始大小',
  loading: '正在加载预览图…',
};

/** The window's texts in `language`, from `translate(key, language)`. */
export function previewTexts(translate, language) {
  return Object.fromEntries(Object.entries(keys).map(([name, key]) => [name, translate(key, language)]));
}

/** Whether `texts` (from a message) holds every text of the window. */
export function isPreviewTexts(texts) {
  return texts !== null && typeof texts === 'object' && Object.keys(keys).every((name) => typeof texts[name] === 'string');
}
