// The page's drawing surface for the PNG image: a canvas 2D context that the core drives
// (rectangles, text with font, alignment and optional maximum width, text measurement),
// then encodes it as PNG with the canvas's own encoder, or (`encoder: 'core'`) with the
// core's, fed the canvas's pixels a band of rows at a time so that no second copy of the
// whole raster is ever held. Which is faster depends on the engine: in WebKitGTK the
// core's takes about half the time of the canvas's; in Chromium the core's wins where the
// bands are copied out as video frames (below), and the canvas's where they are not, so
// `encoder: 'auto'` chooses by that.
//
// With `frames`, a band is read with `VideoFrame.copyTo` into one buffer kept for the whole
// image where the engine copies a canvas's frame as RGBA (Chromium): `getImageData`
// allocates a new buffer for every band, and fresh memory is what most of reading the
// bands cost there. WebKit hands a frame back in its own byte order whatever format is
// asked for, so an engine is trusted with frames only once a two-pixel canvas has come
// back as RGBA; and WebKitGTK's first frame starts its media framework (a quarter of a
// second), so the desktop program, which knows its engine, never asks.
//
// A canvas whose pixels the core encodes is drawn in memory (`willReadFrequently`): an
// accelerated canvas draws on the graphics processor and hands every band back from
// there, which in WebKitGTK under a software renderer cost several times the drawing
// and the encoding together. It is also only as tall as a band of the image: the drawing
// commands are kept, and each band is drawn from those that reach into it, read back and
// encoded before the next, so the whole raster (164 MB for the largest image) never exists.
// A band is drawn translated by whole pixels, so every pixel comes out as on a whole canvas.
import { createPngEncoderWith, generatePngDiagram, loadCore } from './core/velmora.js';
import { spanAsync, spanSum } from './profile.js';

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

async function encodeWithCanvas(canvas) {
  const blob = await (typeof canvas.convertToBlob === 'function'
    ? canvas.convertToBlob({ type: 'image/png' })
    : new Promise((resolve) => canvas.toBlob(resolve, 'image/png')));
  if (!blob || blob.size === 0) return null;
  return new Uint8Array(await blob.arrayBuffer());
}

// Rows of the image drawn at a time on the core encoder's canvas, and rows of it read back
// and encoded at a time: 256 rows of the widest image are under 3 MB.
const drawRows = 256;
const readRows = 256;

/** The strings of a batch: string i is the UTF-8 of `texts` between ends[i - 1] and ends[i]. */
function batchStrings(texts, ends) {
  const strings = new Array(ends.length);
  for (let k = 0, from = 0; k < ends.length; from = ends[k++]) strings[k] = utf8.decode(texts.subarray(from, ends[k]));
  return strings;
}

let framesProbe = null;
/** Whether this engine copies a canvas's frame into a buffer as RGBA (decided once). */
export function framesReadAsRgba() {
  framesProbe ??= (async () => {
    if (typeof VideoFrame !== 'function') return false;
    try {
      const canvas = newCanvas(2, 1);
      const ctx = canvas?.getContext('2d', { alpha: false, willReadFrequently: true });
      if (!ctx) return false;
      ctx.fillStyle = '#ff0000';
      ctx.fillRect(0, 0, 1, 1);
      ctx.fillStyle = '#0000ff';
      ctx.fillRect(1, 0, 1, 1);
      const pixels = new Uint8Array(8);
      await copyFrame(canvas, pixels, 2, 1);
      return pixels.join() === '255,0,0,255,0,0,255,255';
    } catch {
      return false;
    }
  })();
  return framesProbe;
}

/** The top `rows` rows of the canvas's pixels, as RGBA, into `into`. */
async function copyFrame(canvas, into, width, rows) {
  const frame = new VideoFrame(canvas, { timestamp: 0 });
  try {
    await frame.copyTo(into, { format: 'RGBA', rect: { x: 0, y: 0, width, height: rows } });
  } finally {
    frame.close();
  }
}

const fontSizes = new Map();
// The pixel size of a CSS font ("bold 14px …").
function fontSize(font) {
  let size = fontSizes.get(font);
  if (size === undefined) {
    size = Number(/([\d.]+)px/.exec(font)?.[1] ?? 100);
    fontSizes.set(font, size);
  }
  return size;
}

/**
 * Replays a batch of drawing commands from the core on `surface` (see
 * wasm/exports_doc_bindings.cpp), with `within(top, bottom)` (image units) leaving out the
 * commands that cannot reach that band of rows: a rectangle and its stroke by their edges,
 * a text (drawn on its middle line) by its font size, each with a margin for anti-aliasing.
 */
function replay(surface, ops, strings, within = null) {
  for (let i = 0; i < ops.length; ) {
    switch (ops[i]) {
      case 1:
        if (!within || within(Math.min(ops[i + 2], ops[i + 2] + ops[i + 4]) - 2, Math.max(ops[i + 2], ops[i + 2] + ops[i + 4]) + 2))
          surface.fillRect(ops[i + 1], ops[i + 2], ops[i + 3], ops[i + 4], strings[ops[i + 5]]);
        i += 6;
        break;
      case 2: {
        const margin = ops[i + 6] / 2 + 2;
        if (!within || within(Math.min(ops[i + 2], ops[i + 2] + ops[i + 4]) - margin,
          Math.max(ops[i + 2], ops[i + 2] + ops[i + 4]) + margin))
          surface.strokeRect(ops[i + 1], ops[i + 2], ops[i + 3], ops[i + 4], strings[ops[i + 5]], ops[i + 6]);
        i += 7;
        break;
      }
      case 3: {
        const maxWidth = ops[i + 7];
        const reach = within ? fontSize(strings[ops[i + 4]]) * 1.5 + 2 : 0;
        if (!within || within(ops[i + 3] - reach, ops[i + 3] + reach))
          surface.fillText(strings[ops[i + 1]], ops[i + 2], ops[i + 3], strings[ops[i + 4]],
            ops[i + 5] === 1 ? 'center' : 'left', strings[ops[i + 6]], Number.isNaN(maxWidth) ? undefined : maxWidth);
        i += 8;
        break;
      }
      default:
        throw new Error(`unknown drawing command ${ops[i]}`);
    }
  }
}

// A benchmark may set globalThis.__velmoraPngEncoder to 'core' or 'canvas' to compare the
// two encoders in an engine; it takes precedence over the caller's choice.
const chosenEncoder = (encoder) => globalThis.__velmoraPngEncoder ?? encoder;

/**
 * A fresh surface; `makeCanvas(width, height)` may replace the canvas factory, `encoder`
 * ('canvas' or 'core') chooses the PNG encoder, `bandRows` the rows drawn at a time for the
 * core's encoder, `frames: true` reads the bands as video frames where the engine can.
 */
export function createCanvasSurface({ makeCanvas = newCanvas, encoder = 'canvas', bandRows = drawRows, frames = false } = {}) {
  const coreEncoder = chosenEncoder(encoder) === 'core';
  let canvas = null;
  let ctx = null;
  // For the core's encoder: the whole image's size and scale, and the batches drawn so far.
  let image = null;
  const batches = [];
  // What the context holds, so that repeated values are not parsed again.
  let font = '';
  let fill = '';
  let stroke = '';
  let lineWidth = -1;
  let align = '';

  const setFill = (color) => {
    if (color !== fill) ctx.fillStyle = fill = color;
  };
  // When profiling: the drawing's own time (the batches and the text measurements the core
  // asks for), apart from the encoding's.
  const drawing = spanSum('PNG: draw');
  const measuring = spanSum('PNG: measure text');
  const setFont = (value) => {
    if (value !== font) ctx.font = font = value;
  };
  const openCanvas = (width, height, scale) => {
    try {
      canvas = makeCanvas(width, coreEncoder ? Math.min(height, bandRows) : height);
      // Opaque: the image is filled white first, and an opaque canvas encodes RGB, not RGBA.
      ctx = canvas ? canvas.getContext('2d', { alpha: false, willReadFrequently: coreEncoder }) : null;
    } catch {
      ctx = null;
    }
    if (!ctx) return false;
    ctx.scale(scale, scale);
    ctx.textBaseline = 'middle';
    image = { width, height, scale };
    return true;
  };

  // The image drawn a band at a time, each band read back and encoded.
  const encodeInBands = async (surface) => {
    const { width, height, scale } = image;
    const encoder = createPngEncoderWith(await loadCore(), width, height);
    const reading = spanSum('PNG: read pixels');
    const encoding = spanSum('PNG: encode rows');
    let copied = frames && (await framesReadAsRgba()) ? new Uint8Array(width * Math.min(bandRows, height) * 4) : null;
    try {
      for (let top = 0; top < height; top += bandRows) {
        const rows = Math.min(bandRows, height - top);
        const from = top / scale;
        const to = (top + rows) / scale;
        const within = (low, high) => low < to && high > from;
        drawing.add(() => {
          ctx.setTransform(scale, 0, 0, scale, 0, -top);
          for (const batch of batches) replay(surface, batch.ops, batch.strings, within);
        });
        if (copied) {
          const band = copied.subarray(0, width * rows * 4);
          // A copy that fails leaves this band and the rest to getImageData.
          if (await reading.addAsync(() => copyFrame(canvas, band, width, rows).then(() => true, () => false))) {
            if (!encoding.add(() => encoder.addRows(band, rows))) return null;
            continue;
          }
          copied = null;
        }
        for (let y = 0; y < rows; y += readRows) {
          const n = Math.min(readRows, rows - y);
          const band = reading.add(() => ctx.getImageData(0, y, width, n).data);
          if (!encoding.add(() => encoder.addRows(band, n))) return null;
        }
      }
    } catch (error) {
      encoder.finish();  // lets the module's encoder go
      throw error;
    }
    const bytes = encoding.add(() => encoder.finish());
    drawing.done();
    reading.done();
    encoding.done();
    return bytes;
  };

  return {
    get canvas() {
      return canvas;
    },
    open(width, height, scale) {
      return drawing.add(() => openCanvas(width, height, scale));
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
    /** A batch of drawing commands from the core (`replay`): drawn, or kept for the bands. */
    draw(ops, texts, ends) {
      drawing.add(() => {
        const strings = batchStrings(texts, ends);
        if (coreEncoder) batches.push({ ops, strings });
        else replay(this, ops, strings);
      });
    },
    measureText(text, cssFont) {
      return measuring.add(() => {
        setFont(cssFont);
        return ctx.measureText(text).width;
      });
    },
    encodePng() {
      measuring.done();
      if (coreEncoder) return spanAsync('PNG: encode', () => encodeInBands(this));
      drawing.done();
      return spanAsync('PNG: encode', () => encodeWithCanvas(canvas));
    },
  };
}

/**
 * The PNG bytes of the diagram, drawn on a fresh canvas. `options.encoder` 'auto' is the
 * core's encoder reading the bands as frames where the engine copies them as RGBA, else
 * the canvas's.
 */
export async function exportPng(data, settings, options = {}) {
  let { encoder, frames } = options;
  if (chosenEncoder(encoder) === 'auto') {
    frames = await framesReadAsRgba();
    encoder = frames ? 'core' : 'canvas';
  }
  return generatePngDiagram(data, settings, createCanvasSurface({ ...options, encoder, frames }));
}
