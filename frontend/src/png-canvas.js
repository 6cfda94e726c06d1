// The page's drawing surface for the PNG image: a canvas 2D context that the core drives
// (rectangles, text with font, alignment and optional maximum width, text measurement),
// then encodes as PNG with the page's own encoder.
import { generatePngDiagram } from './core/velmora.js';

function newCanvas(width, height) {
  if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(width, height);
  if (typeof document === 'object') {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    return canvas;
  }
  return null;
}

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
        ctx = canvas ? canvas.getContext('2d') : null;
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
