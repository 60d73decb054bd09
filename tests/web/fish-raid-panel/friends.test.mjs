import assert from 'node:assert/strict';
import { test } from 'node:test';
import { MAX_FRIENDS, dispatchBlock, readFriends } from '../../../web/fish-raid-panel/friends.js';

const friend = (patch = {}) => ({ userId: 'mr_f', displayName: '阿青', online: true, busy: false, canRaid: true, fishCount: 3, ...patch });
const READY = Object.freeze({ catOnline: true, canDispatchToday: true });

test('a dispatch is off for the first reason that holds, in the fixed order', () => {
  const cases = [
    // friend, own state, shown (null: the cat may go)
    [friend(), READY, null],
    [friend({ online: false, busy: true }), READY, '对方不在线'],
    [friend({ online: false, busy: true, canRaid: false }), { catOnline: false, canDispatchToday: false }, '对方不在线'],
    [friend({ busy: true, canRaid: false }), { catOnline: false, canDispatchToday: true }, '已有猫在趴缸'],
    [friend({ canRaid: false }), { catOnline: false, canDispatchToday: false }, '缸里仅剩保底鱼'],
    [friend(), { catOnline: false, canDispatchToday: false }, '请先打开 Brambel'],
    [friend(), { catOnline: true, canDispatchToday: false }, '今日次数已用完'],
  ];
  for (const [row, sync, shown] of cases) {
    const [read] = readFriends({ ok: true, friends: [row] });
    assert.equal(dispatchBlock(read, sync, 'zh-CN')?.text ?? null, shown, JSON.stringify([row, sync]));
    assert.equal(dispatchBlock(read, sync, 'en')?.reason ?? null, dispatchBlock(read, sync, 'zh-CN')?.reason ?? null);
  }
});

test('friend rows are checked one by one: a bad row is skipped, flags are true only when true, counts are whole', () => {
  const reply = {
    ok: true,
    friends: [
      friend({ userId: 'mr_a', online: 'yes', busy: 1, canRaid: 'true', fishCount: '7' }),
      null,
      'mr_b',
      [1, 2],
      friend({ userId: '' }),
      friend({ userId: 42 }),
      friend({ userId: 'x'.repeat(129) }),
      friend({ userId: 'mr_c', displayName: 17, fishCount: 2.5 }),
      friend({ userId: 'mr_d', fishCount: -1 }),
    ],
  };
  assert.deepEqual(readFriends(reply), [
    { userId: 'mr_a', displayName: '阿青', online: false, busy: false, canRaid: false, fishCount: 0 },
    { userId: 'mr_c', displayName: '', online: true, busy: false, canRaid: true, fishCount: 0 },
    { userId: 'mr_d', displayName: '阿青', online: true, busy: false, canRaid: true, fishCount: 0 },
  ]);
});

test('a reply without ok and a list keeps the last list; a long list is cut', () => {
  for (const reply of [null, { ok: false, friends: [friend()] }, { ok: true }, { ok: true, friends: {} }, { ok: 'true', friends: [] }]) {
    assert.equal(readFriends(reply), null, JSON.stringify(reply));
  }
  const many = Array.from({ length: MAX_FRIENDS + 50 }, (_, i) => friend({ userId: `mr_${i}` }));
  const read = readFriends({ ok: true, friends: many });
  assert.equal(read.length, MAX_FRIENDS);
  assert.equal(read.at(-1).userId, `mr_${MAX_FRIENDS - 1}`);
});
