// The page's drawing surface for the PNG image: a canvas 2D context that the core drives
// (rectangles, text with font, alignment and optional maximum width, text measurement),
// then encodes as PNG with the page's own encoder.
import { generatePngDiagram } from './core/velmora.js';

// A page canvas where there is a document (its encoder runs off the page's thread), an
// offscreen one in a worker.
function newCanvas(width, height) {
  if (typeof document === 'object') {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    return canvas;
  }
  if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(width, height);
  return null;
}

const utf8 = new TextDecoder();

async function encode(canvas) {
  if (typeof canvas.convertToBlob === 'function') return canvas.convertToBlob({ type: 'image/png' });
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
}

/** A fresh surface; `makeCanvas(width, height)` may replace the canvas factory. */
export function createCanvasSurface({ makeCanvas = newCanvas } = {}) {
  let canvas = null;
  let ctx = null;
  // What the context holds, so that repeated values are not parsed again.
  let font = '';
  let fill = '';
  let stroke = '';
  let lineWidth = -1;
  let align = '';

  const setFill = (color) => {
    if (color !== fill) ctx.fillStyle = fill = color;
  };
  const setFont = (value) => {
    if (value !== font) ctx.font = font = value;
  };

  return {
    get canvas() {
      return canvas;
    },
    open(width, height, scale) {
      try {
        canvas = makeCanvas(width, height);
        // Opaque: the image is filled white first, and an opaque canvas encodes RGB, not RGBA.
        ctx = canvas ? canvas.getContext('2d', { alpha: false }) : null;
      } catch {
        ctx = null;
      }
      if (!ctx) return false;
      ctx.scale(scale, scale);
      ctx.textBaseline = 'middle';
      return true;
    },
    fillRect(x, y, width, height, color) {
      setFill(color);
      ctx.fillRect(x, y, width, height);
    },
    strokeRect(x, y, width, height, color, strokeWidth) {
      if (color !== stroke) ctx.strokeStyle = stroke = color;
      if (strokeWidth !== lineWidth) ctx.lineWidth = lineWidth = strokeWidth;
      ctx.strokeRect(x, y, width, height);
    },
    fillText(text, x, y, cssFont, textAlign, color, maxWidth) {
      setFont(cssFont);
      setFill(color);
      if (textAlign !== align) ctx.textAlign = align = textAlign;
      if (maxWidth === undefined) ctx.fillText(text, x, y);
      else ctx.fillText(text, x, y, maxWidth);
    },
    /**
     * Replays a batch of drawing commands from the core (see wasm/exports_doc_bindings.cpp):
     * string i is the UTF-8 of `texts` between ends[i - 1] and ends[i].
     */
    draw(ops, texts, ends) {
      const strings = new Array(ends.length);
      for (let k = 0, from = 0; k < ends.length; from = ends[k++]) strings[k] = utf8.decode(texts.subarray(from, ends[k]));
      for (let i = 0; i < ops.length; ) {
        switch (ops[i]) {
          case 1:
            this.fillRect(ops[i + 1], ops[i + 2], ops[i + 3], ops[i + 4], strings[ops[i + 5]]);
            i += 6;
            break;
          case 2:
            this.strokeRect(ops[i + 1], ops[i + 2], ops[i + 3], ops[i + 4], strings[ops[i + 5]], ops[i + 6]);
            i += 7;
            break;
          case 3: {
            const maxWidth = ops[i + 7];
            this.fillText(strings[ops[i + 1]], ops[i + 2], ops[i + 3], strings[ops[i + 4]],
              ops[i + 5] === 1 ? 'center' : 'left', strings[ops[i + 6]], Number.isNaN(maxWidth) ? undefined : maxWidth);
            i += 8;
            break;
          }
          default:
            throw new Error(`unknown drawing command ${ops[i]}`);
        }
      }
    },
    measureText(text, cssFont) {
      setFont(cssFont);
      return ctx.measureText(text).width;
    },
    async encodePng() {
      const blob = await encode(canvas);
      if (!blob || blob.size === 0) return null;
      return new Uint8Array(await blob.arrayBuffer());
    },
  };
}

/** The PNG bytes of the diagram, drawn on a fresh canvas. */
export function exportPng(data, settings, options) {
  return generatePngDiagram(data, settings, createCanvasSurface(options));
}
