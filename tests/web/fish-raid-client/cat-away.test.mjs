import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createCatAwayMirror, raidNoticeTexts } from '../../../web/fish-raid-client.js';

// A host that notes every command and answers by `answer(name, args)`.
function fakeInvoke(answer = () => null) {
  const calls = [];
  const invoke = async (name, args) => {
    calls.push([name, args]);
    return answer(name, args, calls.length);
  };
  return { calls, invoke };
}

const RAID = Object.freeze({ raidId: 'r1', defenderName: 'Bo', startedAt: 1000.7, endsAt: 901000.2, remainingMs: 5 });

test('an outgoing raid is set once per raid id; none brings the cat back once', async () => {
  const { calls, invoke } = fakeInvoke();
  const mirror = createCatAwayMirror(invoke);
  await mirror.sync(RAID);
  await mirror.sync(RAID);
  await mirror.sync({ ...RAID, remainingMs: 1 });
  await mirror.sync(null);
  await mirror.sync(null);
  await mirror.sync({ ...RAID, raidId: 'r2', defenderName: '' });
  assert.deepEqual(calls, [
    ['raid_set_cat_away', { raidId: 'r1', targetName: 'Bo', startedAt: 1000, endsAt: 901000 }],
    ['raid_clear_cat_away', {}],
    ['raid_set_cat_away', { raidId: 'r2', targetName: 'Friend', startedAt: 1000, endsAt: 901000 }],
  ]);
});

test('a refused set is tried again with the next sync', async () => {
  const { calls, invoke } = fakeInvoke((name, args, n) => {
    if (n === 1) throw new Error('APPDATA missing');
    return null;
  });
  const mirror = createCatAwayMirror(invoke);
  await mirror.sync(RAID);
  await mirror.sync(null);
  await mirror.sync(RAID);
  await mirror.sync(RAID);
  assert.deepEqual(
    calls.map(([name]) => name),
    ['raid_set_cat_away', 'raid_set_cat_away'],
    'nothing to clear after the refusal; set again, then once only',
  );
});

test('raids without a usable id or times are not mirrored; unusable times leave a mirrored raid alone', async () => {
  const cases = [
    // what, raid
    ['no id', { ...RAID, raidId: undefined }],
    ['an empty id', { ...RAID, raidId: '' }],
    ['a negative start', { ...RAID, startedAt: -1 }],
    ['no end', { ...RAID, endsAt: undefined }],
    ['an endless end', { ...RAID, endsAt: Infinity }],
    ['a text for a time', { ...RAID, startedAt: '1000' }],
  ];
  for (const [what, raid] of cases) {
    const { calls, invoke } = fakeInvoke();
    const mirror = createCatAwayMirror(invoke);
    assert.equal(await mirror.mirror(raid), false, what);
    await mirror.sync(raid);
    assert.deepEqual(calls, [], what);
  }
  const { calls, invoke } = fakeInvoke();
  const mirror = createCatAwayMirror(invoke);
  await mirror.sync(RAID);
  await mirror.sync({ ...RAID, endsAt: null });
  assert.equal(calls.length, 1, 'the same raid with a broken time keeps the cat away');
  await mirror.sync({ raidId: '' });
  assert.deepEqual(calls[1], ['raid_clear_cat_away', {}], 'a raid without an id is none');
});

test('the attacker outcomes clear the mirror with their text; a clear with a report always goes out', async () => {
  const { calls, invoke } = fakeInvoke();
  const mirror = createCatAwayMirror(invoke);
  await mirror.sync(RAID);
  const texts = raidNoticeTexts(
    [
      { type: 'fish_stolen', attackerName: 'Ann' },
      { type: 'raid_succeeded', defenderName: 'Bo', fishName: 'Koi' },
    ],
    'en',
  );
  for (const notice of texts) if (notice.attackerOutcome) await mirror.clear(notice.text);
  await mirror.clear('Raid failed! Bo picked up your cat and shooed it away!');
  assert.deepEqual(calls.slice(1), [
    ['raid_clear_cat_away', { report: 'Raid succeeded! Your cat brought back "Koi" from Bo (Day-1 highlight)' }],
    ['raid_clear_cat_away', { report: 'Raid failed! Bo picked up your cat and shooed it away!' }],
  ]);
  await mirror.sync(RAID);
  assert.equal(calls.at(-1)[0], 'raid_set_cat_away', 'a cleared raid id is forgotten');
});

test('host calls go one after another in the order asked for; host failures are swallowed', async () => {
  const order = [];
  let release;
  const invoke = (name) => {
    order.push(`start ${name}`);
    if (name === 'raid_set_cat_away') return new Promise((resolve) => (release = resolve)).then(() => order.push(`end ${name}`));
    order.push(`end ${name}`);
    return Promise.reject(new Error('APPDATA missing'));
  };
  const mirror = createCatAwayMirror(invoke);
  const set = mirror.sync(RAID);
  const cleared = mirror.clear('back');
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(order, ['start raid_set_cat_away']);
  release();
  await set;
  await cleared;
  assert.deepEqual(order, ['start raid_set_cat_away', 'end raid_set_cat_away', 'start raid_clear_cat_away', 'end raid_clear_cat_away']);
  const none = createCatAwayMirror(undefined);
  assert.equal(await none.mirror(RAID), false);
  await none.clear('x');
});
