// Two builds of the WebAssembly core in one node process, their reads of the list
// interleaved (A B, B A, ...), processor time per read: on a busy machine separate
// processes move by several milliseconds from run to run, while the difference of
// neighbouring reads keeps its sign. Each module gets its own binary (wasmBinary), so the
// node shim's folder of the first one loaded does not matter.
// Usage: node --no-experimental-fetch pair.mjs LIST.xlsx TREE-A TREE-B [READS]
//   TREE: a source tree with its WebAssembly build in build/wasm (main's in a worktree, say).
// Three ways of reading, each after thirty untimed reads of both:
//   facade — readDeviceList as the pages call it (the facade holds the last three lists);
//   held   — the core call alone, holding the last list while the next is read;
//   alone  — the core call alone, each list released at once.
// Prints the medians and minima of each build and the median of B − A, in milliseconds.
import { readFileSync, copyFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [listPath, treeA, treeB, readsArg] = process.argv.slice(2);
const reads = Number(readsArg ?? 61);
const bytes = new Uint8Array(readFileSync(listPath));

async function load(tree) {
  const dir = mkdtempSync(join(tmpdir(), 'velmora-pair-'));
  const core = join(tree, 'build/wasm/wasm/velmora-core.mjs');
  copyFileSync(core, join(dir, 'velmora-core.mjs'));
  copyFileSync(join(tree, 'wasm/velmora.js'), join(dir, 'velmora.js'));
  const facade = await import(pathToFileURL(join(dir, 'velmora.js')).href);
  const module = await facade.loadCore({ wasmBinary: readFileSync(core.replace(/\.mjs$/, '.wasm')) });
  const dl = await facade.deviceListCore();
  const settings = dl.defaultSettings();
  const settingsText = JSON.stringify(settings);
  let last = 0;
  return {
    facade: () => {
      if (dl.readDeviceList(bytes, settings).devices.length !== 10000) throw new Error('not 10,000 devices');
    },
    held: () => {
      const answer = module.readDeviceListPacked(bytes, settingsText);
      module.releasePackedDiagram();
      if (last) module.releaseDiagram(last);
      last = answer.handle;
    },
    alone: () => {
      const answer = module.readDeviceListPacked(bytes, settingsText);
      module.releasePackedDiagram();
      module.releaseDiagram(answer.handle);
    },
  };
}

function cpu(fn) {
  const c0 = process.cpuUsage();
  fn();
  const c = process.cpuUsage(c0);
  return (c.user + c.system) / 1e3;
}

const A = await load(treeA);
const B = await load(treeB);
const sorted = (v) => [...v].sort((x, y) => x - y);
const median = (v) => sorted(v)[v.length >> 1];
console.log(`load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
for (const way of ['facade', 'held', 'alone']) {
  for (let i = 0; i < 30; i++) {
    A[way]();
    B[way]();
  }
  const a = [];
  const b = [];
  for (let i = 0; i < reads; i++) {
    if (i % 2) {
      a.push(cpu(A[way]));
      b.push(cpu(B[way]));
    } else {
      b.push(cpu(B[way]));
      a.push(cpu(A[way]));
    }
  }
  const f = (x) => x.toFixed(2).padStart(6);
  console.log(`${way.padEnd(7)} A median ${f(median(a))} min ${f(sorted(a)[0])}   B median ${f(median(b))} min ${f(sorted(b)[0])}   B − A median ${f(median(b.map((x, i) => x - a[i])))} ms cpu`);
}
