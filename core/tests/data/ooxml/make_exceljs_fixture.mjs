// Writes exceljs.xlsx, the reader's fixture made by exceljs. Run through generate.sh.
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(path.resolve(process.argv[3] ?? '.', 'package.json'));
const ExcelJS = require('exceljs');
const out = process.argv[2];

const wb = new ExcelJS.Workbook();
wb.creator = 'fixture';
const ws = wb.addWorksheet('設備清單');
ws.addRow(['設備類型', '設備名稱', '機櫃名稱', '起始U位置', '結束U位置']);
ws.addRow([
  { richText: [{ text: 'Ser', font: { bold: true } }, { text: 'ver ' }] },
  { text: 'link text', hyperlink: 'https://example.com/x' },
  { formula: 'A1&"x"', result: 'calc' },
  { formula: '2*3', result: 6 },
  { formula: 'NA()', result: { error: '#N/A' } },
]);
ws.getCell('A3').value = new Date(Date.UTC(2020, 5, 1));
ws.getCell('B3').value = { error: '#REF!' };
ws.getCell('C3').value = false;
ws.getCell('D3').value = 42;
ws.getCell('E3').value = { formula: 'D3+1' };  // no cached result
ws.getCell('A5').value = 'merged';
ws.mergeCells('A5:C7');
ws.getRow(9).height = 25;  // empty formatted row
const hidden = wb.addWorksheet('hidden one', { state: 'hidden' });
hidden.getCell('A1').value = 'x';
await wb.xlsx.writeFile(path.join(out, 'exceljs.xlsx'));
