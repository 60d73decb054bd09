import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { describe, test } from 'node:test';
import { inkWallet } from '../../../web/game/fx-brushes.js';

const moduleUrl = new URL('../../../web/game/fx-brushes.js', import.meta.url).href;

const EMPTY = Object.freeze({ brushPacks: 0, typingProgress: 0, dailyLoginDay: '', starterStep: 0, unlockedInks: [], t3: 0, t5: 0, t6: 0, t7: 0 });

describe('ink wallet', () => {
  test("the host's view and a camelCase snapshot give the same wallet", () => {
    const host = {
      brush_packs: 3,
      typing_progress: 1200,
      daily_login_day: '2026-12-15',
      starter_available: true,
      starter_step: 1,
      pity_t3: 4,
      pity_t5: 11,
      pity_t6: 0,
      pity_t7: 150,
      unlocked_inks: ['t1_pearl_aqua', 't3_star_pink'],
      brush_ink: { t3_star_pink: 900, t7_nebula: 10 },
    };
    const snapshot = {
      brushPacks: 3,
      typingProgress: 1200,
      dailyLoginDay: '2026-12-15',
      starterStep: 1,
      pityT3: 4,
      pityT5: 11,
      pityT6: 0,
      pityT7: 150,
      unlockedInks: ['t1_pearl_aqua', 't3_star_pink'],
      brushInk: { t3_star_pink: 900, t7_nebula: 10 },
    };
    const wallet = {
      brushPacks: 3,
      typingProgress: 1200,
      dailyLoginDay: '2026-12-15',
      starterStep: 1,
      unlockedInks: ['t1_pearl_aqua', 't3_star_pink', 't7_nebula'],
      t3: 4,
      t5: 11,
      t6: 0,
      t7: 150,
    };
    assert.deepEqual(inkWallet(host), wallet);
    assert.deepEqual(inkWallet(snapshot), wallet);
    assert.deepEqual(Object.keys(inkWallet(host)), Object.keys(wallet));
  });

  test('missing or unreadable views give the empty wallet', () => {
    for (const raw of [undefined, {}, null, 'wallet', 7, []]) assert.deepEqual(inkWallet(raw), EMPTY, JSON.stringify(raw));
  });

  test('starter step', () => {
    const rows = [
      // view, starterStep
      [{ starter_available: false }, 2],
      [{ starter_available: true }, 0],
      [{ starter_available: 0 }, 0],
      [{ starter_step: 5 }, 2],
      [{ starterClaimed: true }, 2],
      [{ starter_claimed: 1 }, 2],
      [{ starter_step: 1, starter_claimed: true }, 1],
      [{ starterStep: null, starter_step: 1 }, 1],
      [{ starterStep: '1' }, 1],
      [{ starter_step: Number.POSITIVE_INFINITY }, 0],
    ];
    for (const [raw, step] of rows) assert.equal(inkWallet(raw).starterStep, step, JSON.stringify(raw));
  });

  test('counts are whole, not negative and finite; pity counters stop below their thresholds', () => {
    const rows = [
      // view, member, value
      [{ pity_t3: 42 }, 't3', 9],
      [{ pity_t_5: 400 }, 't5', 29],
      [{ t6: '70' }, 't6', 70],
      [{ pityT7: 1e9 }, 't7', 199],
      [{ pity_t3: -4 }, 't3', 0],
      [{ pity_t3: 'many' }, 't3', 0],
      [{ pity_t3: 5.9 }, 't3', 5],
      [{ t3: null, pityT3: 4 }, 't3', 4],
      [{ t3: Number.POSITIVE_INFINITY }, 't3', 0],
      [{ brush_packs: Number.POSITIVE_INFINITY }, 'brushPacks', 0],
      [{ brush_packs: '7' }, 'brushPacks', 7],
      [{ brushPacks: -0.5 }, 'brushPacks', 0],
      [{ brush_packs: { n: 2 } }, 'brushPacks', 0],
      [{ typing_progress: 12.7 }, 'typingProgress', 12],
      [{ typingProgress: Number.NaN, typing_progress: 9 }, 'typingProgress', 0],
    ];
    for (const [raw, member, value] of rows) assert.ok(Object.is(inkWallet(raw)[member], value), `${JSON.stringify(raw)} → ${inkWallet(raw)[member]}`);
  });

  test('owned inks: the list first, then the bag, earlier names mapped, each once', () => {
    const rows = [
      [{ brush_ink: { glow: 10 }, unlocked_inks: ['t2_neon_cyan', 't1_pearl_aqua'] }, ['t2_neon_cyan', 't1_pearl_aqua']],
      [{ unlockedInks: ['nebula', 'no_such_ink', 5, null, 't7_nebula'], bag: { sakura: 0, t5_sakura: 3 } }, ['t7_nebula', 't5_sakura']],
      // The first bag present is the one read.
      [{ bag: { prism: 1 }, brushInk: { t6_soulflame: 1 } }, ['t7_prism']],
      [{ bag: null, brush_ink: { pearl: 1 } }, ['t1_pearl_aqua']],
      [{ unlocked_inks: 't1_pearl_aqua', brush_ink: 'glow' }, []],
      // A list in place of the bag holds no inks, not the list's indexes.
      [{ bag: ['t1_pearl_aqua'], unlocked_inks: ['t2_neon_cyan'] }, ['t2_neon_cyan']],
    ];
    for (const [raw, ids] of rows) assert.deepEqual(inkWallet(raw).unlockedInks, ids, JSON.stringify(raw));
  });

  test('the last claim day is text or empty', () => {
    assert.equal(inkWallet({ dailyLoginDay: null, daily_login_day: '2026-12-16' }).dailyLoginDay, '2026-12-16');
    assert.equal(inkWallet({ daily_login_day: 20000 }).dailyLoginDay, '');
  });
});

// The day is read in a child process whose time zone is set before it
// starts, at a fixed clock: midnight UTC is the afternoon before in Los
// Angeles.
function utcDayInLosAngeles(iso) {
  const script = `
    const fixed = Date.parse(${JSON.stringify(iso)});
    const RealDate = Date;
    globalThis.Date = class extends RealDate {
      constructor(...args) { super(...(args.length ? args : [fixed])); }
      static now() { return fixed; }
    };
    const { utcInkDay } = await import(${JSON.stringify(moduleUrl)});
    const local = new RealDate(fixed);
    console.log(JSON.stringify({ day: utcInkDay(), offset: local.getTimezoneOffset(), localDate: local.getDate() }));
  `;
  const run = spawnSync(process.execPath, ['--input-type=module', '-e', script], {
    env: { ...process.env, TZ: 'America/Los_Angeles' },
    encoding: 'utf8',
    timeout: 30000,
  });
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout);
}

describe('economy day', () => {
  test('shortly after midnight UTC the day is already the new one, whatever the local zone', () => {
    const rows = [
      // clock, UTC day, local day of month in Los Angeles
      ['2027-01-01T00:00:01Z', '2027-01-01', 31],
      ['2026-12-16T23:59:59Z', '2026-12-16', 16],
    ];
    for (const [iso, day, localDate] of rows) {
      const seen = utcDayInLosAngeles(iso);
      assert.equal(seen.offset, 480, 'the time zone applies in the child');
      assert.equal(seen.localDate, localDate);
      assert.equal(seen.day, day, iso);
    }
  });
});
