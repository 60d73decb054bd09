// The ink draws paid from the shared wallet through the browser shell: the
// studio pays from wallet.json in the sync folder (APPDATA of a fresh home),
// every draw tells the windows the vault changed, and a vault file that was
// tampered with gives the payment back.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { call, launchBrowser, openBridgePage, startHost } from '../support/harness.mjs';

const EVENT = 'vault-progress-changed';

let browser;
let host;
let studio;
let syncFolder;

const walletFile = () => join(syncFolder, 'wallet.json');
const writeWallet = (record) => writeFileSync(walletFile(), JSON.stringify(record));
const readWallet = () => JSON.parse(readFileSync(walletFile(), 'utf8'));
const eventCount = () => studio.evaluate((name) => window.bridgeCheck.events.filter(([e]) => e === name).length, EVENT);

before(async () => {
  browser = await launchBrowser();
  host = await startHost({ args: ['--dev-window=studio=dev/bridge.html'], windows: ['main', 'studio'] });
  syncFolder = join(host.home, 'roaming', 'Brambel', 'sync');
  mkdirSync(syncFolder, { recursive: true });
  studio = await openBridgePage(browser, host, 'studio');
  await studio.evaluate((name) => window.bridgeCheck.listen(name), EVENT);
});

after(async () => {
  await studio?.close();
  await host?.stop();
  await browser?.close();
});

describe('wallet ink draw', () => {
  test('silver draws cost 300, 1000 and 3000 copper, each ink lands in the vault', async () => {
    writeWallet({ copper: 4300, catSkin: 'tabby' });
    const inks = [];
    for (const [price, left] of [
      [300, 4000],
      [1000, 3000],
      [3000, 0],
    ]) {
      const before = await eventCount();
      const drawn = await call(studio, 'wallet_fish_ink_draw', { pool: 'silver' });
      assert.equal(drawn.ok, true, String(drawn.error));
      assert.deepEqual(Object.keys(drawn.value), ['pool', 'inkId', 'isNew', 'inkTier', 'inkLabel', 'usedTicket', 'costCopper', 'wallet']);
      assert.equal(drawn.value.costCopper, price);
      assert.equal(drawn.value.usedTicket, false);
      assert.equal(drawn.value.wallet.copper, left);
      assert.ok(drawn.value.inkTier >= 1 && drawn.value.inkTier <= 7);
      await studio.waitForFunction(([name, count]) => window.bridgeCheck.events.filter(([e]) => e === name).length > count, [EVENT, before]);
      inks.push(drawn.value.inkId);
    }
    const refused = await call(studio, 'wallet_fish_ink_draw', { pool: 'silver' });
    assert.deepEqual(refused, { ok: false, error: 'insufficient_copper:0:3000' });

    const saved = readWallet();
    assert.equal(saved.copper, 0);
    assert.equal(saved.starterFishDraws, 3);
    assert.equal(saved.catSkin, 'tabby');

    const vault = await call(studio, 'vault_get_state', {});
    assert.equal(vault.ok, true, String(vault.error));
    for (const ink of inks) assert.ok(vault.value.unlocked_inks.includes(ink), `${ink} unlocked`);

    const state = await call(studio, 'wallet_get_state', {});
    assert.equal(state.ok, true, String(state.error));
    assert.equal(state.value.copper, 0);
    assert.equal(state.value.starterFishDraws, 3);
  });

  test('with the vault file tampered with the draw answers "Tampered" and the wallet is paid back', async () => {
    writeWallet({ copper: 5000, starterFishDraws: 3, fishMysticTickets: 1 });
    const vaultFile = join(host.home, 'local', 'Marevo', 'closed-vault', 'offline.vault');
    const bytes = readFileSync(vaultFile);
    bytes[bytes.length >> 1] ^= 0x5a;
    writeFileSync(vaultFile, bytes);
    const before = await eventCount();

    for (const pool of ['silver', 'mystic']) {
      const drawn = await call(studio, 'wallet_fish_ink_draw', { pool });
      assert.deepEqual(drawn, { ok: false, error: 'Tampered' });
    }
    const wallet = readWallet();
    assert.equal(wallet.copper, 5000);
    assert.equal(wallet.starterFishDraws, 3);
    assert.equal(wallet.fishMysticTickets, 1);
    assert.equal(await eventCount(), before);
  });
});
