// Small helpers that every window's logic shares: failure texts, the InputError test,
// tokens, the spreadsheet media type and the measure-and-scale step of a diagram view.
import { InputError } from './core-api.js';

/** The media type of .xlsx workbooks, for downloads and made files. */
export const spreadsheetType = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

/** The message of a failure, or its text when it is only a text. */
export function errorText(error) {
  if (error && typeof error === 'object' && 'message' in error) return String(error.message);
  return String(error);
}

/** True for the core's InputError, also when it crossed a window boundary as a plain object. */
export function isInputError(error) {
  return error instanceof InputError || (error?.name === 'InputError' && Array.isArray(error.issues));
}

/**
 * The issues to show for a failure: an InputError's own issues, or the one text that
 * `otherwise(errorText)` makes of any other failure.
 */
export function issuesOf(error, otherwise) {
  if (isInputError(error)) return [...error.issues];
  return [otherwise(errorText(error))];
}

/** A random UUID version 4 text from 16 secure random bytes. */
export function makeUuid() {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/**
 * Replaces what `container` shows by `markup`. A diagram it showed is taken out first and
 * the engine's style resolver rebuilt before the new one goes in: WebKit keeps what it
 * resolved for the style of elements that are gone until its resolver is rebuilt, about
 * 20 MiB for a 250-rack diagram's 10,000 segments with their own inline styles, so a
 * program that imports list after list grew without end. A style sheet added and taken out
 * again rebuilds the resolver (a few milliseconds with the diagram out of the page).
 */
export function replaceDiagram(container, markup) {
  if (container.querySelector('.rack-grid')) {
    container.textContent = '';
    const sheet = document.createElement('style');
    sheet.textContent = '.no-element-has-this-class {}';
    document.head.append(sheet);
    container.getBoundingClientRect();
    sheet.remove();
    container.getBoundingClientRect();
  }
  container.innerHTML = markup;
}

/**
 * Scales `content` inside `viewport`: measured unscaled, then shrunk to fit the
 * viewport's inner size (never enlarged) when `fit` holds, else shown at scale 1; the
 * stage takes the scaled size, rounded up, so that centring and scrolling follow it, and
 * the device labels are shown unless the scale leaves them under a pixel high. A hidden
 * view measures zero: the content and the stage are then left as they were.
 */
export function scaleToViewport(viewport, stage, content, fit = true) {
  // The content's own transform does not change its layout size: it is measured as it
  // stands, with nothing undone first, and only values that differ are written back, so
  // a fit that changes nothing invalidates nothing (and forces no layout of its own).
  const width = content.scrollWidth;
  const height = content.scrollHeight;
  const style = getComputedStyle(viewport);
  const innerWidth = viewport.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  const innerHeight = viewport.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
  if (!(width > 0 && height > 0 && innerWidth > 0 && innerHeight > 0)) return;
  const scale = fit ? Math.min(1, innerWidth / width, innerHeight / height) : 1;
  setStyle(content, 'transform', `scale(${scale})`);
  setStyle(content, '--preview-labels', scale * largestLabelFont >= 1 ? 'block' : 'none');
  setStyle(stage, 'width', `${Math.ceil(width * scale)}px`);
  setStyle(stage, 'height', `${Math.ceil(height * scale)}px`);
}

// The largest font of a device's label lines in the fragment (CSS pixels). Scaled so far
// down that even those lines would be less than a pixel high, the labels are not laid
// out at all (the style sheet reads --preview-labels): drawn, they would change a few
// pixels by a shade or two, and laying out tens of thousands of lines is most of the
// cost of showing a large diagram. The fragment's elements and texts stay as they are.
const largestLabelFont = 8;

const written = new WeakMap(); // element → { style name: value last written by a fit }

function setStyle(element, name, value) {
  let values = written.get(element);
  if (!values) written.set(element, (values = {}));
  if (values[name] === value) return;
  values[name] = value;
  element.style.setProperty(name, value);
}
