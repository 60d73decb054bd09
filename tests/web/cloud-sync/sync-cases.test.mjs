// The sync cases against a fake works service: what is sent, fetched,
// kept and reported, with local copies never lost.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { extractPngChunk, MR_META_CHUNK } from '../../../web/cloud-sync.js';
import { device, fakeClock, fakeCloud, fish, FISH_KEY, INK_ID, plant, PLANT_KEY, pngBytes, pngUrl } from './support.mjs';

function world() {
  const clock = fakeClock();
  const cloud = fakeCloud(clock);
  return { clock, cloud, device: (options) => device(cloud, clock, options) };
}

// A device whose fish have been uploaded and agreed.
async function synced(w, list = [fish('draw-a')]) {
  const d = w.device();
  d.storage.putFish(list);
  d.sync.start();
  const status = await d.sync.syncNow();
  assert.equal(status.phase, 'synced');
  w.cloud.log.length = 0;
  return d;
}

const isPut = (id) => (method, path) => method === 'PUT' && path === `/v2/works/${id}`;

test('uploads', async (t) => {
  await t.test('a first upload sends If-Match "none" and settles with the reply', async () => {
    const w = world();
    const d = w.device();
    d.storage.putFish([fish('draw-a', { eyes: [{ x: 0.5, y: 0.5, rx: 0.1, ry: 0.1 }] })]);
    d.storage.putPlants([plant('plant-b')]);
    d.sync.start();
    const status = await d.sync.syncNow();
    const puts = w.cloud.requests('PUT');
    assert.deepEqual(
      puts.map((r) => r.options.ifMatch),
      ['"none"', '"none"'],
    );
    assert.equal(puts[0].options.ifMatch.length, 6);
    assert.equal(puts[0].options.contentType, 'image/png');
    assert.deepEqual(puts[0].options.workMetadata, {
      kind: 'fish',
      name: 'Fish draw-a',
      meta: { size: 'small', eyes: [{ x: 0.5, y: 0.5, rx: 0.1, ry: 0.1 }] },
    });
    assert.deepEqual(puts[1].options.workMetadata.meta, { aspect: 0.5, sway: true });
    assert.deepEqual(status, { ...status, phase: 'synced', pending: 0, conflicts: [], issues: [] });
    assert.equal(status.message, 'Creations are up to date.');
    const row = (await d.rows()).get('draw-a');
    assert.equal(row.remote.etag, w.cloud.works.get('draw-a').etag);
    assert.equal(row.pending, null);
    // Nothing changed: the next cycle only lists.
    w.cloud.log.length = 0;
    await d.sync.syncNow();
    assert.deepEqual(
      w.cloud.log.map((r) => r.method),
      ['GET'],
    );
  });

  await t.test('a local edit is sent with the agreed etag', async () => {
    const w = world();
    const d = await synced(w);
    const agreed = w.cloud.works.get('draw-a').etag;
    d.storage.putFish([fish('draw-a', { name: 'Renamed' })]);
    assert.equal((await d.sync.syncNow()).phase, 'synced');
    const [put] = w.cloud.requests('PUT');
    assert.equal(put.options.ifMatch, agreed);
    assert.equal(w.cloud.works.get('draw-a').name, 'Renamed');
  });

  await t.test('a picture with a damaged payload chunk still uploads, without that chunk', async () => {
    const w = world();
    const d = w.device();
    const damaged = pngBytes(4, 3, { extra: [[0, 0, 0, 2, ...Buffer.from('mRmx'), 1, 2, 0, 0, 0, 0]] });
    d.storage.putFish([fish('draw-a', { png: `data:image/png;base64,${Buffer.from(damaged).toString('base64')}` })]);
    d.sync.start();
    assert.equal((await d.sync.syncNow()).phase, 'synced');
    const body = Uint8Array.from(w.cloud.requests('PUT')[0].options.body);
    assert.deepEqual([...body], [...pngBytes(4, 3)]);
  });

  await t.test('the ink map and statistics travel in the picture and in the metadata', async () => {
    const w = world();
    const d = w.device();
    const inkMap = pngUrl(4, 3, { seed: 7 });
    d.storage.putFish([fish('draw-a', { inkMap, inkStats: { totalPixels: 100, byInk: { [INK_ID]: { pixels: 40 } } } })]);
    d.sync.start();
    await d.sync.syncNow();
    const [put] = w.cloud.requests('PUT');
    assert.equal(put.options.workMetadata.meta.inkStats.totalPixels, 100);
    const { payload } = extractPngChunk(Uint8Array.from(put.options.body), MR_META_CHUNK);
    const carried = JSON.parse(new TextDecoder().decode(payload));
    assert.equal(carried.inkMap, inkMap);
    assert.equal(carried.inkStats.byInk[INK_ID].pixels, 40);
  });

  await t.test('a 412 reply becomes a conflict, not an error, and the local copy stays', async () => {
    const w = world();
    const d = await synced(w);
    d.storage.putFish([fish('draw-a', { name: 'Mine' })]);
    w.cloud.failNext(isPut('draw-a'), 412, 'precondition_failed');
    const before = d.storage.raw(FISH_KEY);
    const status = await d.sync.syncNow();
    assert.equal(status.phase, 'conflict');
    assert.deepEqual(status.conflicts, ['draw-a']);
    assert.equal(status.pending, 1);
    assert.equal(d.storage.raw(FISH_KEY), before);
  });

  await t.test('a 429 stops the visit; the other work waits for the next cycle', async () => {
    const w = world();
    const d = w.device();
    d.storage.putFish([fish('draw-a'), fish('draw-b')]);
    w.cloud.failNext(isPut('draw-a'), 429, 'rate_limited');
    d.sync.start();
    const status = await d.sync.syncNow();
    assert.deepEqual(
      w.cloud.requests('PUT').map((r) => r.path),
      ['/v2/works/draw-a'],
    );
    assert.deepEqual(status.issues, [{ id: 'draw-a', code: 'rate_limited', status: 429 }]);
    assert.equal(status.phase, 'pending');
    assert.equal(status.pending, 2);
    assert.equal((await d.sync.syncNow()).phase, 'synced');
  });

  await t.test('a work that fails on its own does not stop the others', async () => {
    const w = world();
    const d = w.device();
    d.storage.putFish([fish('draw-a'), fish('draw-b')]);
    w.cloud.failNext(isPut('draw-a'), 400, 'bad_work');
    d.sync.start();
    const status = await d.sync.syncNow();
    assert.deepEqual(status.issues, [{ id: 'draw-a', code: 'bad_work', status: 400 }]);
    assert.ok(w.cloud.works.has('draw-b'));
  });
});

test('downloads', async (t) => {
  await t.test('a remote change is written, keeps inTank, and tells the windows', async () => {
    const w = world();
    const d = await synced(w, [fish('draw-a', { inTank: true })]);
    const bytes = pngBytes(4, 3, { seed: 42 });
    w.cloud.put('draw-a', 'fish', 'From elsewhere', bytes, { size: 'medium' });
    w.cloud.put('draw-new', 'fish', 'Brand new', pngBytes(4, 3, { seed: 43 }), {});
    const status = await d.sync.syncNow();
    assert.equal(status.phase, 'synced');
    const [a, added] = d.storage.fish();
    assert.deepEqual([a.name, a.size, a.inTank, a.png], ['From elsewhere', 'medium', true, `data:image/png;base64,${Buffer.from(bytes).toString('base64')}`]);
    // A new fish shows in the studio, not yet in the tank.
    assert.deepEqual([added.id, added.size, added.inTank], ['draw-new', 'small', false]);
    assert.deepEqual(d.invoked[0], { command: 'studio_sync', args: { topic: 'draw', place: null, preview: null } });
    assert.equal((await d.rows()).get('draw-new').owner, 'acct-1');
    // Agreed now: nothing goes back up.
    w.cloud.log.length = 0;
    await d.sync.syncNow();
    assert.deepEqual(w.cloud.requests('PUT'), []);
  });

  await t.test('a plant keeps its local pose and tank flag, and its payload comes back', async () => {
    const w = world();
    const d = await synced(w);
    const local = plant('plant-p', { inTank: false, pose: { x: 3, z: -1, yaw: 1, scale: 2 } });
    d.storage.putPlants([local]);
    await d.sync.syncNow();
    const inkMap = pngUrl(4, 8, { seed: 5 });
    const payload = Buffer.from(JSON.stringify({ inkMap, inkStats: { totalPixels: 10, byInk: { [INK_ID]: { pixels: 4 } } } }));
    const chunk = [0, 0, (payload.length >> 8) & 255, payload.length & 255, ...Buffer.from('mRmx'), ...payload];
    const { crc32 } = await import('../../../web/cloud-sync/png-chunk.js');
    const sum = crc32(Uint8Array.from(chunk.slice(4)));
    const bytes = pngBytes(4, 8, { seed: 8, extra: [[...chunk, sum >>> 24, (sum >>> 16) & 255, (sum >>> 8) & 255, sum & 255]] });
    const remote = w.cloud.put('plant-p', 'plant', 'Swaying', bytes, { aspect: 0.5, sway: false });
    await d.sync.syncNow();
    const [p] = d.storage.plants();
    assert.deepEqual([p.name, p.sway, p.inTank, p.pose, p.updatedAt, p.inkMap], ['Swaying', false, false, local.pose, remote.updatedAt, inkMap]);
    assert.equal(p.inkStats.totalPixels, 10);
    assert.equal(p.png, pngUrl(4, 8, { seed: 8 }));
    assert.deepEqual(d.invoked.at(-1).args.topic, 'draw-plant');
  });

  await t.test('bytes that do not match the listed hash are not written', async () => {
    const w = world();
    const d = await synced(w);
    w.cloud.put('draw-a', 'fish', 'Changed', pngBytes(4, 3, { seed: 3 }));
    w.cloud.works.get('draw-a').bytes = [...pngBytes(4, 3, { seed: 4 })];
    const before = d.storage.raw(FISH_KEY);
    const status = await d.sync.syncNow();
    assert.deepEqual(status.issues, [{ id: 'draw-a', code: 'cloud_hash_mismatch' }]);
    assert.equal(status.phase, 'pending');
    assert.equal(d.storage.raw(FISH_KEY), before);
    assert.deepEqual(d.invoked, []);
  });

  await t.test('the picture formats', async (t2) => {
    const webp = Uint8Array.from([...Buffer.from('RIFF'), 9, 0, 0, 0, ...Buffer.from('WEBPVP8L'), 1, 2, 3]);
    const cases = [
      { name: 'a WebP is redrawn as PNG', bytes: webp, size: [4, 3], code: null },
      { name: 'a WebP over 1024 on a side is refused', bytes: webp, size: [1025, 3], code: 'local_image_limit' },
      { name: 'anything else is refused', bytes: Uint8Array.from([1, 2, 3, 4, 5]), size: [4, 3], code: 'invalid_cloud_image' },
    ];
    for (const c of cases) {
      await t2.test(c.name, async () => {
        const w = world();
        const decodeImage = async () => ({ width: c.size[0], height: c.size[1], toPngDataUrl: async () => pngUrl(4, 3, { seed: 77 }) });
        const d = w.device({ decodeImage });
        w.cloud.put('draw-w', 'fish', 'Webby', c.bytes);
        d.sync.start();
        const status = await d.sync.syncNow();
        if (c.code === null) {
          assert.deepEqual(status.issues, []);
          assert.equal(d.storage.fish()[0].png, pngUrl(4, 3, { seed: 77 }));
        } else {
          assert.deepEqual(status.issues, [{ id: 'draw-w', code: c.code }]);
          assert.equal(d.storage.raw(FISH_KEY), null);
        }
      });
    }
  });

  await t.test('a 21st fish is refused and the store keeps its 20', async () => {
    const w = world();
    const list = Array.from({ length: 20 }, (_, i) => fish(`draw-${i}`));
    const d = await synced(w, list);
    w.cloud.put('draw-extra', 'fish', 'One more', pngBytes(4, 3, { seed: 99 }));
    const status = await d.sync.syncNow();
    assert.deepEqual(status.issues, [{ id: 'draw-extra', code: 'local_work_limit' }]);
    assert.equal(d.storage.fish().length, 20);
  });
});

test('conflicts', async (t) => {
  const bothEdited = async () => {
    const w = world();
    const one = await synced(w);
    const two = w.device();
    two.storage.putFish([]);
    two.sync.start();
    await two.sync.syncNow();
    assert.equal(two.storage.fish()[0].id, 'draw-a');
    one.storage.putFish([fish('draw-a', { name: 'Edited on one' })]);
    await one.sync.syncNow();
    two.storage.putFish([{ ...two.storage.fish()[0], name: 'Edited on two' }]);
    return { w, one, two };
  };

  await t.test('edits on both sides: a conflict on the second, its copy untouched', async () => {
    const { w, two } = await bothEdited();
    const before = two.storage.raw(FISH_KEY);
    w.cloud.log.length = 0;
    const status = await two.sync.syncNow();
    assert.deepEqual(
      [status.phase, status.conflicts, status.message],
      ['conflict', ['draw-a'], 'A creation changed on another device. The local copy was kept.'],
    );
    assert.equal(two.storage.raw(FISH_KEY), before);
    assert.deepEqual(w.cloud.requests('PUT'), []);
    assert.equal(w.cloud.works.get('draw-a').name, 'Edited on one');
    // It stays a conflict until the user decides.
    assert.equal((await two.sync.syncNow()).phase, 'conflict');
  });

  await t.test('keep-local overwrites the cloud with the local copy', async () => {
    const { w, two } = await bothEdited();
    await two.sync.syncNow();
    const status = await two.sync.resolveConflict('draw-a', 'keep-local');
    assert.equal(status.phase, 'synced');
    assert.equal(w.cloud.works.get('draw-a').name, 'Edited on two');
    assert.equal(two.storage.fish()[0].name, 'Edited on two');
  });

  await t.test('keep-remote replaces the local copy with the cloud one', async () => {
    const { w, two } = await bothEdited();
    await two.sync.syncNow();
    const status = await two.sync.resolveConflict('draw-a', 'keep-remote');
    assert.equal(status.phase, 'synced');
    assert.equal(two.storage.fish()[0].name, 'Edited on one');
    assert.equal(w.cloud.works.get('draw-a').name, 'Edited on one');
  });

  await t.test('a removal here while the cloud copy changed is a conflict; nothing is deleted', async () => {
    const w = world();
    const d = await synced(w, [fish('draw-a'), fish('draw-b')]);
    w.cloud.put('draw-a', 'fish', 'Changed elsewhere', pngBytes(4, 3, { seed: 5 }));
    d.storage.putFish([fish('draw-b')]);
    const status = await d.sync.syncNow();
    assert.deepEqual([status.phase, status.conflicts], ['conflict', ['draw-a']]);
    assert.deepEqual(w.cloud.requests('DELETE'), []);
    // Keeping the cloud side brings the work back.
    await d.sync.resolveConflict('draw-a', 'keep-remote');
    assert.deepEqual(
      d.storage.fish().map((f) => [f.id, f.name]),
      [
        ['draw-b', 'Fish draw-b'],
        ['draw-a', 'Changed elsewhere'],
      ],
    );
  });

  await t.test('a wrong call is refused with its code', async () => {
    const w = world();
    const d = w.device();
    d.sync.start();
    for (const [args, code] of [
      [['', 'keep-local'], 'invalid_work_id'],
      [['draw-a', 'both'], 'invalid_conflict_strategy'],
    ]) {
      await assert.rejects(d.sync.resolveConflict(...args), { code });
    }
    d.auth.set({ accountId: null, status: 'signed-out' });
    await assert.rejects(d.sync.resolveConflict('draw-a', 'keep-local'), { code: 'not_signed_in' });
  });
});

test('removals', async (t) => {
  await t.test('a synced work removed here is deleted with the agreed etag', async () => {
    const w = world();
    const d = await synced(w, [fish('draw-a'), fish('draw-b')]);
    const agreed = w.cloud.works.get('draw-a').etag;
    d.storage.putFish([fish('draw-b')]);
    assert.equal((await d.sync.syncNow()).phase, 'synced');
    assert.deepEqual(
      w.cloud.requests('DELETE').map((r) => [r.path, r.options.ifMatch]),
      [['/v2/works/draw-a', agreed]],
    );
    assert.equal(w.cloud.works.get('draw-a').deleted, true);
  });

  await t.test('a tombstone of an agreed work removes the local copy', async () => {
    const w = world();
    const d = await synced(w, [fish('draw-a'), fish('draw-b')]);
    w.cloud.remove('draw-a');
    assert.equal((await d.sync.syncNow()).phase, 'synced');
    assert.deepEqual(
      d.storage.fish().map((f) => f.id),
      ['draw-b'],
    );
    assert.equal(d.invoked.at(-1).args.topic, 'draw');
  });

  await t.test('a tombstone while the local copy changed in another window mid-cycle keeps the copy', async () => {
    const w = world();
    const d = await synced(w);
    w.cloud.remove('draw-a');
    const edited = JSON.stringify({ fish: [fish('draw-a', { inTank: false })] });
    const handle = w.cloud.handle;
    w.cloud.handle = async (...args) => {
      d.storage.setItem(FISH_KEY, edited);
      return handle(...args);
    };
    const status = await d.sync.syncNow();
    assert.deepEqual(status.issues, [{ id: 'draw-a', code: 'local_work_changed' }]);
    assert.equal(d.storage.raw(FISH_KEY), edited);
  });

  await t.test('a record cleared in another window deletes nothing remotely', async (t2) => {
    const clears = [
      ['the key removed', (d) => d.storage.removeItem(FISH_KEY)],
      [
        'the record rewritten during the scan',
        (d) => {
          d.storage.putFish([]);
          let reads = 0;
          d.storage.onRead = (key) => {
            if (key === FISH_KEY && ++reads === 2) d.storage.putFish([fish('draw-z')]);
          };
        },
      ],
    ];
    for (const [name, clear] of clears) {
      await t2.test(name, async () => {
        const w = world();
        const d = await synced(w);
        clear(d);
        await d.sync.syncNow();
        assert.deepEqual(w.cloud.requests('DELETE'), []);
        assert.equal(w.cloud.works.get('draw-a').deleted, false);
      });
    }
  });

  await t.test('a damaged record skips its kind: no upload, no deletion', async () => {
    const w = world();
    const d = await synced(w, [fish('draw-a')]);
    d.storage.setItem(FISH_KEY, JSON.stringify({ fish: [fish('draw-a'), fish('draw-a')] }));
    d.storage.putPlants([plant('plant-q')]);
    const status = await d.sync.syncNow();
    assert.deepEqual(status.issues, [{ kind: 'fish', code: 'invalid_local_works' }]);
    assert.deepEqual(w.cloud.log.map((r) => r.method).sort(), ['GET', 'PUT']);
    assert.equal(w.cloud.requests('PUT')[0].path, '/v2/works/plant-q');
  });
});

test('the works list', async (t) => {
  const cases = [
    ['hasMore true', { hasMore: true }],
    ['a next cursor', { nextCursor: 'abc' }],
    ['complete false', { complete: false }],
  ];
  for (const [name, extra] of cases) {
    await t.test(`${name}: refused, nothing sent`, async () => {
      const w = world();
      const d = await synced(w, [fish('draw-a')]);
      d.storage.putFish([]);
      w.cloud.listExtra = extra;
      const status = await d.sync.syncNow();
      assert.deepEqual([status.phase, status.code], ['error', 'invalid_remote_works']);
      assert.deepEqual(
        w.cloud.log.map((r) => r.method),
        ['GET'],
      );
    });
  }

  await t.test('offline before the list: local edits are captured, nothing is sent', async () => {
    const w = world();
    const d = w.device();
    d.storage.putFish([fish('draw-a')]);
    d.net.online = false;
    d.sync.start();
    const status = await d.sync.syncNow();
    assert.deepEqual([status.phase, status.pending], ['offline', 1]);
    assert.deepEqual(w.cloud.log, []);
    assert.equal((await d.rows()).get('draw-a').pending.action, 'put');
  });

  await t.test('a list that arrives after the account changed is not acted on', async () => {
    const w = world();
    const d = w.device();
    d.storage.putFish([fish('draw-a')]);
    d.sync.start();
    await d.sync.syncNow();
    d.storage.putFish([fish('draw-a', { name: 'Edited' })]);
    const handle = w.cloud.handle;
    w.cloud.handle = async (...args) => {
      w.cloud.handle = handle;
      const reply = await handle(...args);
      d.auth.set({ accountId: 'acct-2' });
      return reply;
    };
    await d.sync.syncNow();
    // The edit stays pending for its own account; nothing went up for it.
    assert.equal(w.cloud.works.get('draw-a').name, 'Fish draw-a');
    const row = (await d.rows()).get('draw-a');
    assert.deepEqual([row.owner, row.pending.action], ['acct-1', 'put']);
  });

  await t.test('a row of another account is left alone', async () => {
    const w = world();
    const d = await synced(w);
    d.auth.set({ accountId: 'acct-2' });
    const status = await d.sync.syncNow();
    assert.deepEqual(status.issues, [{ id: 'draw-a', code: 'local_work_owned_by_other_account' }]);
    assert.deepEqual(w.cloud.requests('PUT'), []);
    assert.equal((await d.rows()).get('draw-a').owner, 'acct-1');
  });
});

test('triggers', async (t) => {
  await t.test('a hidden page syncs on the timer at most once per 5 minutes; showing it syncs at once', async () => {
    const w = world();
    const d = w.device();
    d.sync.start();
    await d.sync.syncNow();
    d.net.hidden = true;
    const lists = () => w.cloud.requests('GET').length;
    const before = lists();
    for (let i = 0; i < 19; i++) w.clock.advance(15000);
    assert.equal(lists(), before, 'under 5 minutes hidden: no sync');
    let count = d.finished();
    w.clock.advance(15000 + 160);
    await d.cyclesAfter(count);
    assert.equal(lists(), before + 1);
    w.clock.advance(15000 + 160);
    assert.equal(lists(), before + 1);
    d.net.hidden = false;
    count = d.finished();
    d.document.dispatchEvent(new Event('visibilitychange'));
    w.clock.advance(160);
    await d.cyclesAfter(count);
    assert.equal(lists(), before + 2);
  });

  await t.test('a storage event for a store key, or for all keys, schedules a sync; another key does not', async () => {
    const w = world();
    const d = w.device();
    d.sync.start();
    await d.sync.syncNow();
    const lists = () => w.cloud.requests('GET').length;
    for (const [key, syncs] of [
      ['marevo.language', false],
      [FISH_KEY, true],
      [PLANT_KEY, true],
      [null, true],
    ]) {
      const before = lists();
      const count = d.finished();
      d.window.dispatchEvent(Object.assign(new Event('storage'), { key }));
      w.clock.advance(160);
      if (syncs) await d.cyclesAfter(count);
      assert.equal(lists(), before + (syncs ? 1 : 0), String(key));
    }
  });

  await t.test('stop ends the watching and reports idle', async () => {
    const w = world();
    const d = w.device();
    d.sync.start();
    await d.sync.syncNow();
    d.sync.stop();
    assert.equal(d.sync.getStatus().phase, 'idle');
    const before = w.cloud.log.length;
    d.window.dispatchEvent(new Event('online'));
    w.clock.advance(60000);
    await d.sync.syncNow();
    assert.equal(w.cloud.log.length, before);
  });
});
