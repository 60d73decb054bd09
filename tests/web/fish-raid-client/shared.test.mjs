import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  CODE_ALPHABET,
  isFirstDayHighlight,
  loadRaidIdentity,
  sharedRaidIdentity,
  raidCopy,
  raidNoticeTexts,
  readCatStatus,
  readSyncState,
  resolveRaidApiBase,
} from '../../../web/fish-raid-client.js';
import { STORAGE_KEYS } from '../../../web/lib/storage-keys.js';
import { memoryStorage } from '../../support/memory-storage.mjs';

const CODE = new RegExp(`^[${CODE_ALPHABET}]{8}$`);
const USER_ID = /^mr_[0-9a-z]+_[0-9a-z]{6}$/;

test('a new identity is made and stored; a stored one with an id and a code is used', () => {
  const storage = memoryStorage();
  const made = loadRaidIdentity(storage);
  assert.match(made.userId, USER_ID);
  assert.match(made.code, CODE);
  assert.equal(made.displayName, '鱼缸主人');
  assert.deepEqual(JSON.parse(storage.items.get(STORAGE_KEYS.raidIdentity)), made);
  assert.deepEqual(loadRaidIdentity(storage), made, 'the other window reads the same');
  const stamp = Number.parseInt(made.userId.split('_')[1], 36);
  assert.ok(Math.abs(stamp - Date.now()) < 60000, 'the id carries the time');

  const cases = [
    // what, stored, kept
    ['not JSON', '{', false],
    ['no code', JSON.stringify({ userId: 'mr_a' }), false],
    ['an empty id', JSON.stringify({ userId: '', code: 'ABCD2345' }), false],
    ['a number for a code', JSON.stringify({ userId: 'mr_a', code: 12345678 }), false],
    ['a list', JSON.stringify(['mr_a', 'ABCD2345']), false],
    ['without a name', JSON.stringify({ userId: 'mr_a', code: 'ABCD2345' }), true],
  ];
  for (const [what, stored, kept] of cases) {
    const identity = loadRaidIdentity(memoryStorage({ [STORAGE_KEYS.raidIdentity]: stored }));
    if (kept) assert.deepEqual(identity, { userId: 'mr_a', code: 'ABCD2345', displayName: '鱼缸主人' }, what);
    else assert.match(identity.userId, USER_ID, what);
  }
});

test('two windows that both found no identity end up sending the one stored last', () => {
  const storage = memoryStorage();
  // The second window read before the first had stored its own.
  const unseen = { getItem: () => null, setItem: (key, value) => storage.setItem(key, value) };
  const first = loadRaidIdentity(storage);
  const second = loadRaidIdentity(unseen);
  assert.notEqual(first.userId, second.userId);
  assert.deepEqual(sharedRaidIdentity(first, storage), second);
  assert.deepEqual(sharedRaidIdentity(second, storage), second);
  const broken = {
    getItem: () => {
      throw new Error('denied');
    },
  };
  assert.equal(sharedRaidIdentity(first, broken), first, 'a storage out of use leaves the page its own');
  assert.equal(sharedRaidIdentity(first, memoryStorage({ [STORAGE_KEYS.raidIdentity]: '{"userId":""}' })), first);
});

test('codes use every character of the alphabet and no other', () => {
  const seen = new Set();
  for (let n = 0; n < 200; n++) for (const c of loadRaidIdentity(memoryStorage()).code) seen.add(c);
  assert.deepEqual([...seen].sort().join(''), [...CODE_ALPHABET].sort().join(''));
});

test('a storage that cannot be written or read still gives an identity', () => {
  const full = memoryStorage();
  full.failWrites(1);
  assert.match(loadRaidIdentity(full).code, CODE);
  const locked = {
    getItem() {
      throw new DOMException('denied', 'SecurityError');
    },
    setItem() {
      throw new DOMException('denied', 'SecurityError');
    },
  };
  assert.match(loadRaidIdentity(locked).userId, USER_ID);
  assert.match(loadRaidIdentity(null).userId, USER_ID);
});

test('the service base: given, then raidApi, then stored, then the setting; bad candidates are passed over', () => {
  const setting = { serviceOrigin: 'https://service.example' };
  const cases = [
    // what, given base, search, stored, settings, base
    ['all four: the given one', 'https://given.example/', '?raidApi=https://param.example', 'https://stored.example', setting, 'https://given.example'],
    ['the parameter', undefined, '?raidApi=https%3A%2F%2Fparam.example%2Fraid%2F', 'https://stored.example', setting, 'https://param.example/raid'],
    ['the stored one', '', '?other=1', 'http://127.0.0.1:9000//', setting, 'http://127.0.0.1:9000'],
    ['the setting', undefined, '', null, setting, 'https://service.example'],
    ['nothing', undefined, '', null, { serviceOrigin: '' }, ''],
    ['relative and other schemes fall through', '/api', '?raidApi=javascript:alert(1)', 'ftp://stored.example', setting, 'https://service.example'],
    [
      'a query or credentials fall through',
      'https://a.example/?x=1',
      '?raidApi=https://u:p@b.example',
      'https://c.example/#top',
      setting,
      'https://service.example',
    ],
    ['no settings at all', 'not a url', '', '', undefined, ''],
  ];
  for (const [what, apiBase, search, stored, settings, base] of cases) {
    const storage = memoryStorage(stored === null ? {} : { [STORAGE_KEYS.raidApi]: stored });
    assert.equal(resolveRaidApiBase({ apiBase, search, storage, settings: settings ?? {} }), base, what);
  }
});

test('raidCopy speaks Chinese to every Chinese page and English to every other; texts take their values as they are', () => {
  const cases = [
    // language, the caught-defender message for "Ann"
    ['zh', '成功抓包！你把 Ann 的偷鱼猫拎走了！'],
    ['zh-CN', '成功抓包！你把 Ann 的偷鱼猫拎走了！'],
    ['zh-TW', '成功抓包！你把 Ann 的偷鱼猫拎走了！'],
    ['en', "Caught red-handed! You shooed Ann's cat off your tank!"],
    ['ja', "Caught red-handed! You shooed Ann's cat off your tank!"],
    ['ko', "Caught red-handed! You shooed Ann's cat off your tank!"],
    ['es', "Caught red-handed! You shooed Ann's cat off your tank!"],
    ['', "Caught red-handed! You shooed Ann's cat off your tank!"],
    [undefined, "Caught red-handed! You shooed Ann's cat off your tank!"],
    [42, "Caught red-handed! You shooed Ann's cat off your tank!"],
  ];
  for (const [lang, shown] of cases) assert.ok(raidCopy(lang).caughtDefender('Ann').endsWith(shown), String(lang));
  assert.equal(raidCopy('zh'), raidCopy('zh-CN'), 'one record per language');
  assert.ok(Object.isFrozen(raidCopy('en')));
  assert.equal(raidCopy('zh-CN').succeededAttacker('${fish}', '$&'), '偷鱼成功！小猫从 ${fish} 家顺回了「$&」（首日高亮展示）');
  assert.equal(raidCopy('en').stolenDefender('{name}', 'Koi'), 'Your "Koi" was stolen by {name}\'s cat! Ask them to return it!');
  assert.equal(raidCopy('en').returnBtn, 'Return to Friend');
});

test('the first day: highlightUntil decides, else stolenAt, else the flag', () => {
  const now = 1_000_000_000;
  const day = 24 * 60 * 60 * 1000;
  const cases = [
    // what, trophy, highlighted
    ['highlight ahead', { highlightUntil: now + 1 }, true],
    ['highlight ended though stolen an hour ago', { highlightUntil: now - 1, stolenAt: now - 3600000, isFirstDayHighlight: true }, false],
    ['highlight ends now', { highlightUntil: now }, false],
    ['stolen just under a day ago', { stolenAt: now - day + 1 }, true],
    ['stolen a day ago', { stolenAt: now - day }, false],
    ['a text is no time: the flag decides', { highlightUntil: String(now + 1), stolenAt: null, isFirstDayHighlight: true }, true],
    ['only the flag, off', { isFirstDayHighlight: false }, false],
    ['a flag that is not true', { isFirstDayHighlight: 'yes' }, false],
    ['no trophy', null, false],
  ];
  for (const [what, trophy, highlighted] of cases) assert.equal(isFirstDayHighlight(trophy, now), highlighted, what);
});

test('notices: the five types in the page language, default names, the attacker outcomes marked', () => {
  const notices = [
    { type: 'raid_caught', defenderName: 'Bo' },
    { type: 'raid_failed_offline' },
    { type: 'raid_succeeded', defenderName: 'Bo', fishName: 'Koi' },
    { type: 'fish_stolen', attackerName: 'Ann' },
    { type: 'fish_returned', holderName: 'Cy', fishName: 'Koi' },
    { type: 'toString' },
    { type: 'unknown' },
    null,
  ];
  assert.deepEqual(raidNoticeTexts(notices, 'zh-CN'), [
    { type: 'raid_caught', text: '偷鱼失败！你的小猫被 Bo 当场拎起来赶跑了！', attackerOutcome: true },
    { type: 'raid_failed_offline', text: '偷鱼失败：好友 关闭了鱼缸或下线，小猫空手而归。', attackerOutcome: true },
    { type: 'raid_succeeded', text: '偷鱼成功！小猫从 Bo 家顺回了「Koi」（首日高亮展示）', attackerOutcome: true },
    { type: 'fish_stolen', text: '你的「小鱼」被 Ann 的猫偷走了！快去现实里找他赎鱼吧', attackerOutcome: false },
    { type: 'fish_returned', text: 'Cy 把你的「Koi」归还回来啦！', attackerOutcome: false },
  ]);
  assert.deepEqual(
    raidNoticeTexts([{ type: 'raid_succeeded' }], 'en').map((n) => n.text),
    ['Raid succeeded! Your cat brought back "Fish" from Friend (Day-1 highlight)'],
  );
  assert.deepEqual(raidNoticeTexts('raid_caught', 'en'), []);
});

test('the sync state: flags as booleans, raids without an id are none, lists and notices bounded', () => {
  const trophy = (n) => ({ stolenId: `s${n}`, fishId: `f${n}`, fishName: 'Koi', originalOwnerName: 'Ann', stolenAt: 5, highlightUntil: 'soon' });
  const state = readSyncState({
    ok: true,
    catOnline: 'yes',
    canDispatchToday: true,
    incomingRaid: { raidId: '', attackerName: 'Ann' },
    outgoingRaid: { raidId: 'r2', defenderName: 'x'.repeat(500), startedAt: 'noon', endsAt: 900, remainingMs: -5 },
    heldTrophies: [{ fishId: 'no stolen id' }, ...Array.from({ length: 300 }, (_, n) => trophy(n))],
    missingFish: [{ holderName: 'only a holder' }, { fishId: 7, holderName: 'Bo' }],
    notices: Array.from({ length: 30 }, () => ({ type: 'fish_stolen', attackerName: 12 })),
  });
  assert.equal(state.catOnline, false);
  assert.equal(state.canDispatchToday, true);
  assert.equal(state.incomingRaid, null);
  assert.deepEqual(state.outgoingRaid, { raidId: 'r2', defenderName: 'x'.repeat(64), startedAt: null, endsAt: 900, remainingMs: 0 });
  assert.equal(state.heldTrophies.length, 200);
  assert.deepEqual(state.heldTrophies[0], {
    stolenId: 's0',
    fishId: 'f0',
    fishName: 'Koi',
    originalOwnerName: 'Ann',
    stolenAt: 5,
    highlightUntil: null,
    isFirstDayHighlight: false,
    canReturn: true,
  });
  assert.deepEqual(state.missingFish, [{ fishId: '7', fishName: '', holderName: 'Bo' }]);
  assert.equal(state.notices.length, 10);
  assert.equal(state.notices[0].attackerName, '');
  for (const reply of [null, 'ok', [], { heldTrophies: 'many' }]) {
    assert.deepEqual(readSyncState(reply), {
      catOnline: false,
      canDispatchToday: false,
      incomingRaid: null,
      outgoingRaid: null,
      heldTrophies: [],
      missingFish: [],
      notices: [],
    });
  }
});

test('the cat status: a snapshot is online with defaults filled in; anything else is offline', async () => {
  const offline = { catOnline: false, catProfile: null };
  const cases = [
    // what, invoke, status
    ['no host', undefined, offline],
    ['null', async () => null, offline],
    ['a failure', async () => Promise.reject(new Error('studio_or_main_only')), offline],
    [
      'a throw',
      () => {
        throw new Error('gone');
      },
      offline,
    ],
    ['a list', async () => [1, 0, 1], offline],
    ['a bare snapshot', async () => ({ v: 1, pid: 4 }), { catOnline: true, catProfile: { name: 'Brambel', skinId: '', accessories: [] } }],
    [
      'a full snapshot',
      async () => ({ v: 1, name: 'Mochi', skinId: 'calico', accessories: ['bell', 3, '', 'hat'] }),
      { catOnline: true, catProfile: { name: 'Mochi', skinId: 'calico', accessories: ['bell', 'hat'] } },
    ],
  ];
  for (const [what, invoke, status] of cases) assert.deepEqual(await readCatStatus(invoke), status, what);
  const asked = [];
  await readCatStatus(async (name, args) => asked.push([name, args]));
  assert.deepEqual(asked, [['raid_cat_profile', {}]]);
});
