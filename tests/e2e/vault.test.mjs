// The vault commands through the browser shell, from a fresh data folder.
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { call, launchBrowser, openBridgePage, startHost } from '../support/harness.mjs';
import { vaultView } from '../support/vault-view.mjs';

// The view's keys in the host's order: those of the pages' fixture.
const VIEW_KEYS = Object.keys(vaultView());

let browser;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

describe('vault commands', () => {
  let host;
  before(async () => {
    host = await startHost({ args: ['--dev-window=studio=dev/bridge.html'], windows: ['main', 'studio'] });
  });
  after(async () => {
    await host?.stop();
  });

  test('a first start has written the vault and its key; the state view has its members in order', async () => {
    const folder = join(host.home, 'local', 'Marevo', 'closed-vault');
    assert.deepEqual(readdirSync(folder).sort(), ['key', 'offline.vault']);
    const page = await openBridgePage(browser, host, 'main');
    const answer = await call(page, 'vault_get_state', {});
    assert.equal(answer.ok, true, String(answer.error));
    assert.deepEqual(Object.keys(answer.value), VIEW_KEYS);
    assert.equal(answer.value.typing_target, 300);
    assert.equal(answer.value.starter_available, true);
    assert.match(answer.value.manifest_hash, /^[0-9a-f]{64}$/);
    await page.close();
  });

  test('the studio opens a starter pack; the tank window may not', async () => {
    const studio = await openBridgePage(browser, host, 'studio');
    const opened = await call(studio, 'vault_brush_action', { action: { kind: 'open', starter: true } });
    assert.equal(opened.ok, true, String(opened.error));
    assert.deepEqual(Object.keys(opened.value), ['brush', 'tier', 'is_new', 'ink_granted', 'claimed_daily', 'snapshot']);
    assert.equal(opened.value.tier, 1);
    assert.equal(opened.value.snapshot.starter_step, 1);
    const sealed = await call(studio, 'vault_open_pack', { packId: 'any' });
    assert.deepEqual(sealed, { ok: false, error: 'catalog_sealed' });
    await studio.close();

    const tank = await openBridgePage(browser, host, 'main');
    const refused = await call(tank, 'vault_brush_action', { action: { kind: 'open', starter: true } });
    assert.equal(refused.ok, false);
    assert.match(String(refused.error), /vault_brush_action/);
    await tank.close();
  });
});

describe('a start without a vault folder', () => {
  let host;
  before(async () => {
    host = await startHost({ env: { LOCALAPPDATA: undefined, XDG_DATA_HOME: undefined, HOME: undefined } });
  });
  after(async () => {
    await host?.stop();
  });

  test('the program starts and every vault read answers the stored folder error', async () => {
    const page = await openBridgePage(browser, host, 'main');
    assert.deepEqual(await call(page, 'vault_get_state', {}), { ok: false, error: 'vault_directory_unavailable' });
    const tank = await call(page, 'get_tank_state', {});
    assert.equal(tank.ok, true, String(tank.error));
    await page.close();
  });
});
