// The peer readers in node: exceljs and SheetJS loading the same workbook and visiting
// every cell of the first sheet.
//   node peers.mjs <exceljs|sheetjs> <file.xlsx> <runs>
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const require = createRequire(path.join(root, 'package.json'));
const [which, file, runsText] = process.argv.slice(2);
const runs = Number(runsText);

let load;
if (which === 'exceljs') {
  const ExcelJS = require('exceljs');
  load = async () => {
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.load(fs.readFileSync(file));
    let n = 0;
    wb.worksheets[0].eachRow({ includeEmpty: false }, (row) => { row.eachCell(() => { n++; }); });
    if (!n) throw new Error('no cells');
  };
} else if (which === 'sheetjs') {
  const XLSX = require('xlsx');
  load = async () => {
    const wb = XLSX.read(fs.readFileSync(file), { type: 'buffer', cellDates: true });
    const rows = XLSX.utils.sheet_to_json(wb.Sheets[wb.SheetNames[0]], { header: 1 });
    if (!rows.length) throw new Error('no rows');
  };
} else {
  throw new Error(`unknown peer ${which}`);
}
// Wall and CPU time (user + system of the process): the build machine is shared.
const wall = [], cpu = [];
for (let i = 0; i < runs; i++) {
  const c0 = process.cpuUsage();
  const t0 = process.hrtime.bigint();
  await load();
  wall.push(Number(process.hrtime.bigint() - t0) / 1e6);
  const c = process.cpuUsage(c0);
  cpu.push((c.user + c.system) / 1000);
}
const median = (a) => a.sort((x, y) => x - y)[Math.floor(a.length / 2)];
const label = `${which} read (node)`.padEnd(40);
console.log(`${label} median ${median(wall).toFixed(1).padStart(9)} ms wall ${median(cpu).toFixed(1).padStart(9)} ms cpu`);
