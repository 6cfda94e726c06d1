// The build step that makes the browser edition installable and usable offline. After
// Vite has written the pages it adds, to the same folder:
//
//   icons/…                the three icons (icons.js)
//   manifest.webmanifest   the web app manifest, with the .xlsx file handler
//   sw.js                  the service worker (service-worker.js) with the list of every
//                          file of this build and a version made from their names and
//                          contents, so each build fills a cache of its own
//
// Nothing here runs in development (`vite` serving the sources).
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, relative, resolve, sep } from 'node:path';
import { manifestIcons, writeIcons } from './icons.js';

export const serviceWorkerFile = 'sw.js';
export const manifestFile = 'manifest.webmanifest';
const spreadsheetType = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
const placeholder = '__VELMORA_BUILD__';

/** The web app manifest. Addresses are relative to the manifest, so the folder can live under any path. */
export function webAppManifest() {
  return {
    id: './',
    name: 'Velmora',
    short_name: 'Velmora',
    description:
      'Rack elevation diagrams from an Excel device list, exported as Excel, Word or PNG. Runs offline; nothing leaves this device.',
    lang: 'en',
    start_url: './index.html',
    scope: './',
    display: 'standalone',
    // The sidebar's colour, and the page background behind it.
    theme_color: '#122238',
    background_color: '#f5f7fb',
    icons: manifestIcons,
    file_handlers: [{ action: './index.html', accept: { [spreadsheetType]: ['.xlsx'] } }],
    // A file opened while the program is running goes to the open window, which imports it
    // in place of the file it held.
    launch_handler: { client_mode: ['focus-existing', 'auto'] },
  };
}

/** Every file under `dir`, as paths relative to it with "/" separators, sorted. */
export function listFiles(dir) {
  const out = [];
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const full = join(folder, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.isFile()) out.push(relative(dir, full).split(sep).join('/'));
    }
  };
  walk(dir);
  return out.sort();
}

/** The build's version: a digest of every file's name and contents. */
export function buildVersion(dir, files) {
  const digest = createHash('sha256');
  for (const file of files) {
    digest.update(file).update('\0');
    digest.update(createHash('sha256').update(readFileSync(join(dir, file))).digest()).update('\0');
  }
  return digest.digest('hex').slice(0, 16);
}

/** Writes the icons, the manifest and the service worker into a built pages folder. */
export function writeOfflineFiles(outDir) {
  writeIcons(outDir);
  writeFileSync(join(outDir, manifestFile), `${JSON.stringify(webAppManifest(), null, 2)}\n`);
  const files = listFiles(outDir).filter((file) => file !== serviceWorkerFile);
  const build = { version: buildVersion(outDir, files), files };
  const source = readFileSync(resolve(import.meta.dirname, 'service-worker.js'), 'utf8');
  if (!source.includes(placeholder)) throw new Error(`service-worker.js lacks ${placeholder}`);
  writeFileSync(join(outDir, serviceWorkerFile), source.replace(placeholder, JSON.stringify(build)));
  return build;
}

/** The Vite plugin: runs writeOfflineFiles once the pages are written. */
export default function offlinePages() {
  let outDir = null;
  return {
    name: 'velmora-offline-pages',
    apply: 'build',
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir);
    },
    closeBundle(error) {
      if (error) return; // a failed build leaves no pages to describe
      writeOfflineFiles(outDir);
    },
  };
}
