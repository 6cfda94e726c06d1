// Loads the built module under node through the facade the pages use.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { importFacade } from './import_facade.mjs';

test('the module loads in node and answers through the facade', async () => {
  const core = await importFacade();
  assert.match(await core.version(), /^\d+\.\d+\.\d+$/);
  assert.equal(await core.numberToText(1e21), '1e+21');
  assert.equal(await core.numberToText(0.1 + 0.2), '0.30000000000000004');
});

test('unwrap throws InputError with the issue list', async () => {
  const { unwrap, InputError } = await importFacade();
  assert.equal(unwrap({ ok: true, value: 5 }), 5);
  assert.throws(() => unwrap({ ok: false, issues: ['a', 'b'] }), (e) =>
    e instanceof InputError && e.name === 'InputError' && e.message === 'a' && e.issues.length === 2);
  assert.throws(() => unwrap({ ok: false, issues: [] }), (e) => e.message === '导入文件有误');
  assert.throws(() => unwrap({ ok: false, error: 'boom' }), (e) => !(e instanceof InputError) && e.message === 'boom');
});
