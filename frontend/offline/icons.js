// The browser edition's icons, made at build time from the desktop window's 512 × 512
// image with ImageMagick's `convert` (a Debian package the build already installs).
//
// The window image is drawn by drawIcon in host/gtk/icon.cpp; `windowImage` below
// is the same drawing, shape for shape, so both editions show one picture. Change them
// together.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

/** The window image: rounded rectangles on a transparent 512 × 512 square, in drawing order. */
export const windowImage = {
  size: 512,
  shapes: [
    { x: 16, y: 16, w: 480, h: 480, r: 96, color: '#1f6feb' }, // the tile
    { x: 136, y: 88, w: 240, h: 336, r: 20, color: '#ffffff' }, // the rack
    { x: 160, y: 116, w: 192, h: 52, r: 10, color: '#218f59' }, // four units
    { x: 160, y: 192, w: 192, h: 52, r: 10, color: '#fa9e24' },
    { x: 160, y: 268, w: 192, h: 52, r: 10, color: '#218f59' },
    { x: 160, y: 344, w: 192, h: 52, r: 10, color: '#7854de' },
  ],
};

/**
 * The icons the manifest names: `src` relative to the pages, `sizes`, `purpose`. The
 * maskable one puts the whole window image inside the 80 % safe circle on the tile's
 * colour, so a launcher may cut any shape out of it.
 */
export const manifestIcons = [
  { src: 'icons/velmora-192.png', sizes: '192x192', type: 'image/png', purpose: 'any' },
  { src: 'icons/velmora-512.png', sizes: '512x512', type: 'image/png', purpose: 'any' },
  { src: 'icons/velmora-maskable-512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable' },
];

/** Share of the maskable icon's side that the window image takes (inside the safe circle). */
const maskableScale = 0.8;

function convert(args) {
  try {
    execFileSync('convert', args, { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (error) {
    const detail = error.code === 'ENOENT' ? 'ImageMagick convert not found (scripts/install-deps.sh installs it)' : String(error.stderr || error.message);
    throw new Error(`icons: ${detail}`);
  }
}

/** Writes the three icon files under `outDir`. */
export function writeIcons(outDir) {
  const dir = join(outDir, 'icons');
  mkdirSync(dir, { recursive: true });
  const { size, shapes } = windowImage;
  const full = join(outDir, manifestIcons[1].src);
  const draw = shapes.flatMap(({ x, y, w, h, r, color }) => [
    '-fill',
    color,
    '-draw',
    `roundrectangle ${x},${y} ${x + w - 1},${y + h - 1} ${r},${r}`,
  ]);
  convert(['-size', `${size}x${size}`, 'xc:none', ...draw, '-strip', `png32:${full}`]);
  convert([full, '-resize', '192x192', '-strip', `png32:${join(outDir, manifestIcons[0].src)}`]);
  const inner = Math.round(size * maskableScale);
  convert([
    full,
    '-resize',
    `${inner}x${inner}`,
    '-background',
    shapes[0].color,
    '-gravity',
    'center',
    '-extent',
    `${size}x${size}`,
    '-alpha',
    'remove',
    '-strip',
    `png32:${join(outDir, manifestIcons[2].src)}`,
  ]);
}
