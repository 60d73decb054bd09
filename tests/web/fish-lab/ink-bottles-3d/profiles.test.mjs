// Every catalog ink has a silhouette whose liquid stays inside the glass
// and below the neck at every level.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { INK_CATALOG, INK_BY_ID } from '../../../../web/fish-lab/ink-catalog.js';
import { bottleKind, resolveInk, shapeOf } from '../../../../web/fish-lab/ink-bottles-3d/kinds.js';
import { liquidSpan } from '../../../../web/fish-lab/ink-bottles-3d/fill.js';
import { PROFILES, liquidOutline, radiusAt, smoothOutline } from '../../../../web/fish-lab/ink-bottles-3d/profiles.js';

describe('bottle kinds', () => {
  test('tiers 1-4 by tier, the rest by style; unknown ids are type errors', () => {
    assert.equal(bottleKind(INK_BY_ID.t2_neon_cyan), '2');
    assert.equal(bottleKind(INK_BY_ID.t6_soulflame), 'soulflame');
    assert.equal(resolveInk('t7_prism'), INK_BY_ID.t7_prism);
    assert.equal(resolveInk(INK_BY_ID.t7_prism), INK_BY_ID.t7_prism);
    for (const bad of ['nope', 'glow', '', null, undefined, 42, {}, { id: 'x' }]) assert.throws(() => resolveInk(bad), TypeError, String(bad));
  });

  test('neighbouring tier-3 bottles differ and every ink has a profile', () => {
    const tier3 = INK_CATALOG.inks.filter((ink) => ink.tier === 3).map(shapeOf);
    for (let k = 1; k < tier3.length; k++) assert.notEqual(tier3[k], tier3[k - 1]);
    for (const ink of INK_CATALOG.inks) assert.ok(PROFILES[shapeOf(ink)], ink.id);
  });
});

describe('profiles', () => {
  test('outlines rise and the liquid never leaves the glass or passes the fill top', () => {
    for (const [kind, p] of Object.entries(PROFILES)) {
      for (let k = 1; k < p.points.length; k++) assert.ok(p.points[k][1] >= p.points[k - 1][1], `${kind}: heights fall at ${k}`);
      assert.ok(p.fillTop < p.points.at(-1)[1], `${kind}: fill top above the lip`);
      const glass = smoothOutline(p.points);
      for (const level of [0, 0.08, 0.5, 1]) {
        const { floor, surface } = liquidSpan(p.base, p.fillTop, level);
        for (const [r, y] of liquidOutline(p.points, floor, surface)) {
          assert.ok(Number.isFinite(r) && Number.isFinite(y), `${kind} at ${level}`);
          assert.ok(r <= radiusAt(glass, y) + 1e-9, `${kind} at ${level}: liquid radius ${r} outside the glass at y ${y}`);
          assert.ok(y <= p.fillTop + 0.02, `${kind} at ${level}: liquid at ${y} above the fill top`);
        }
      }
    }
  });
});
