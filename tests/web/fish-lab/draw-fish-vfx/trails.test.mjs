import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';
import * as THREE from 'three';
import { createDrawTrails } from '../../../../web/fish-lab/draw-fish-vfx.js';
import { emitterRate, frameStep, takeEmissions } from '../../../../web/fish-lab/draw-fish-vfx/rates.js';
import { fishEmitters } from '../../../../web/fish-lab/draw-fish-vfx/trails.js';
import { fxBrightnessUniform } from '../../../../web/fish-lab/fx-config.js';
import { HybridFishSystem } from '../../../../web/fish-lab/spine-fish-system.js';
import { INK_BY_ID } from '../../../../web/fish-lab/ink-catalog.js';
import { miniTankCamera } from '../../../support/drawn-school.mjs';

const BOUNDS = () => ({ minX: -2.12, maxX: 2.12, minY: 0.98, maxY: 7.74, minZ: -2.12, maxZ: 2.12 });
const LEVEL_BOOST = { trace: 0.6, accent: 1, local: 1.15, awakening: 1.4 };
const grid = (n) => Array.from({ length: n }, (_, k) => [(k % 8) / 8 + 0.06, Math.floor(k / 8) / 8 + 0.06]);

// Ink statistics and anchors of a drawn fish covered by one ink.
function inked(id, level = 'awakening', pixels = 80000) {
  return {
    inkStats: {
      totalPixels: pixels,
      byInk: { [id]: { pixels, ratio: 1, level, boost: LEVEL_BOOST[level] } },
      awakeningInkId: level === 'awakening' ? id : null,
    },
    inkAnchors: { [id]: grid(64) },
  };
}

function tank() {
  const scene = new THREE.Scene();
  const camera = miniTankCamera();
  const school = new HybridFishSystem({ scene, bounds: BOUNDS(), camera });
  const trails = createDrawTrails(
    scene,
    () => true,
    () => 0,
    camera,
  );
  const add = (ink, i = school.fish.length) => {
    const fish = school.addFish('betta', {
      texture: new THREE.Texture(),
      drawn: true,
      ...ink,
      position: new THREE.Vector3(((i % 3) - 1) * 0.9, 2 + 0.6 * (i % 5), 0),
    });
    trails.register(fish);
    return fish;
  };
  const run = (seconds, dt = 0.05, each = () => {}) => {
    for (let t = 0; t < seconds - 1e-9; t += dt) {
      each();
      school.update(dt, scene, []);
      trails.update(dt, school.fish, 480, 1);
    }
  };
  return { scene, school, trails, add, run };
}

afterEach(() => {
  fxBrightnessUniform.value = 1;
});

describe('emission rates', () => {
  const emitter = (id, level, pixels = 80000) => fishEmitters(inked(id, level, pixels).inkStats, inked(id, level, pixels).inkAnchors)[0];
  const cases = [
    { name: 'awakened nebula', id: 't7_nebula', level: 'awakening', fish: {}, rate: 50.4 },
    { name: 'awakened nebula while feeding', id: 't7_nebula', level: 'awakening', fish: { feedBoostTimer: 1 }, rate: 75.6 },
    { name: 'soulflame accent', id: 't6_soulflame', level: 'accent', fish: {}, rate: 3.8 },
    { name: 'soulflame local', id: 't6_soulflame', level: 'local', fish: {}, rate: 11.5 },
    { name: 'soulflame awakening, not sped up by feeding', id: 't6_soulflame', level: 'awakening', fish: { feedBoostTimer: 1 }, rate: 26 },
    { name: 'a trace of soulflame has no flame', id: 't6_soulflame', level: 'trace', fish: {}, rate: 0 },
    { name: 'non-finite pixels', id: 't7_nebula', level: 'awakening', pixels: Number.NaN, fish: {}, rate: 0 },
    { name: 'infinite pixels', id: 't7_nebula', level: 'awakening', pixels: Infinity, fish: {}, rate: 0 },
  ];
  for (const c of cases) {
    test(c.name, () => {
      assert.ok(Math.abs(emitterRate(emitter(c.id, c.level, c.pixels), c.fish) - c.rate) < 1e-9);
    });
  }

  const steps = [
    { clock: 0, dt: 0.05, rate: 50.4, count: 2, rest: 0.52 },
    { clock: 0.9, dt: 0.01, rate: 11.5, count: 1, rest: 0.015 },
    { clock: 0, dt: 1, rate: 1e6, count: 30, rest: 0 },
    { clock: 0, dt: Number.NaN, rate: 50, count: 0, rest: 0 },
    { clock: 0, dt: 0.05, rate: Infinity, count: 0, rest: 0 },
    { clock: Number.NaN, dt: 0.05, rate: 20, count: 1, rest: 0 },
  ];
  test('whole emissions per frame: at most 30, nothing from a non-finite step or rate', () => {
    for (const s of steps) {
      const carry = { clock: s.clock };
      assert.equal(takeEmissions(carry, s.dt, s.rate), s.count, JSON.stringify(s));
      assert.ok(Math.abs(carry.clock - s.rest) < 1e-9, JSON.stringify(s));
    }
  });

  test('the frame step is capped at 0.055 s and 0 for a bad value', () => {
    assert.deepEqual(
      [0.02, 1, -1, Number.NaN, Infinity].map((dt) => frameStep(dt, 0.055)),
      [0.02, 0.055, 0, 0, 0],
    );
  });

  test('only inks with anchors and a particle style emit', () => {
    const stats = {
      totalPixels: 100,
      byInk: {
        t7_nebula: { pixels: 50, level: 'local', boost: 1.15 },
        t2_neon_cyan: { pixels: 50, level: 'local', boost: 1.15 },
        t5_coin: { pixels: 5, level: 'accent', boost: 1 },
      },
      awakeningInkId: null,
    };
    const anchors = { t7_nebula: grid(3), t2_neon_cyan: grid(3), t5_coin: [] };
    assert.deepEqual(
      fishEmitters(stats, anchors).map((e) => e.ink.id),
      ['t7_nebula'],
    );
  });
});

describe('points in the tank', () => {
  test('one awakened nebula fish emits 50 points a second, 75 while feeding, and keeps at most 30', () => {
    const plain = tank();
    plain.add(inked('t7_nebula'));
    plain.run(1);
    assert.equal(plain.trails.counts().emitted, 50);
    assert.equal(plain.trails.counts().points, 30);

    const fed = tank();
    const fish = fed.add(inked('t7_nebula'));
    fed.run(1, 0.05, () => (fish.feedBoostTimer = 1));
    assert.equal(fed.trails.counts().emitted, 75);
  });

  test('nine fish share 240 points, none holding more than 30', () => {
    const t = tank();
    const fish = Array.from({ length: 9 }, () => t.add(inked('t7_nebula')));
    t.run(2);
    assert.equal(t.trails.counts().points, 240);
    for (const f of fish) assert.ok(t.trails.countsOf(f).points <= 30);
  });

  test('a removed fish takes its points along; a fish added after it starts with none', () => {
    const t = tank();
    const a = t.add(inked('t4_gold_dust'));
    t.run(0.5);
    assert.ok(t.trails.countsOf(a).points > 0);
    t.trails.remove(a);
    t.school.removeFish(a);
    const b = t.add(inked('t4_gold_dust'));
    assert.notEqual(b.id, a.id);
    assert.equal(t.trails.counts().points, 0);
    assert.equal(t.trails.countsOf(b).points, 0);
  });

  test('a non-finite step emits nothing and breaks nothing', () => {
    const t = tank();
    t.add(inked('t7_nebula'));
    for (const dt of [Number.NaN, Infinity, -1]) t.trails.update(dt, t.school.fish, 480, 1);
    assert.equal(t.trails.counts().emitted, 0);
  });

  test('the same drawings in the same tank give the same frames', () => {
    const positions = () => {
      const t = tank();
      t.add(inked('t5_sakura'));
      t.add(inked('t6_soulflame'));
      t.run(1.5);
      const cloud = t.scene.getObjectByName('ink-points');
      return [...cloud.geometry.getAttribute('position').array].map((v) => v.toFixed(6));
    };
    assert.deepEqual(positions(), positions());
  });
});

describe('soulflame embers', () => {
  const cases = [
    { level: 'accent', limit: 4 },
    { level: 'local', limit: 14 },
    { level: 'awakening', limit: 30 },
  ];
  for (const c of cases) {
    test(`${c.level} coverage keeps at most ${c.limit} embers`, () => {
      const t = tank();
      const fish = t.add(inked('t6_soulflame', c.level));
      let most = 0;
      t.run(3, 0.05, () => (most = Math.max(most, t.trails.countsOf(fish).embers)));
      assert.ok(most > 0 && most <= c.limit, `most ${most}`);
    });
  }

  test('brightness 0 spawns no embers', () => {
    fxBrightnessUniform.value = 0;
    const t = tank();
    t.add(inked('t6_soulflame'));
    t.run(2);
    assert.equal(t.trails.counts().embers, 0);
  });

  test('embers of a removed fish die at once; the whole tank keeps at most 144', () => {
    const t = tank();
    const fish = Array.from({ length: 7 }, () => t.add(inked('t6_soulflame')));
    let most = 0;
    t.run(3, 0.05, () => (most = Math.max(most, t.trails.counts().embers)));
    assert.ok(most > 30 && most <= 144, `most ${most}`);
    t.trails.remove(fish[0]);
    t.trails.update(0.02, t.school.fish, 480, 1);
    assert.equal(t.trails.countsOf(fish[0]).embers, 0);
  });
});

test('ribbons: two lanes for awakened prism and nebula, one for local soulflame, none below tier 6', () => {
  const t = tank();
  t.add(inked('t7_prism'));
  t.add(inked('t7_nebula', 'local'));
  t.add(inked('t6_soulflame', 'local'));
  t.add(inked('t5_coin'));
  assert.equal(t.trails.counts().ribbons, 5);
  assert.equal(INK_BY_ID.t5_coin.tier, 5);
});

// The effects' buffers are written and uploaded only while something is drawn
// and once more to clear it: each phase of a fish's life in the tank, the
// upload count of each buffer (attribute versions) and what the arrays hold.
test('the effect buffers: uploaded while points or ribbons show and once to clear them, never while idle', () => {
  const t = tank();
  const cloud = t.scene.getObjectByName('ink-points');
  const strips = t.scene.getObjectByName('ink-ribbons');
  const buffers = [
    { name: 'points', attribute: cloud.geometry.getAttribute('aFade') },
    { name: 'ribbons', attribute: strips.geometry.getAttribute('aAlpha') },
  ];
  const lit = (a) => a.array.some((v) => v > 0);
  const frame = () => t.trails.update(0.05, t.school.fish, 480, 1);
  let fish = null;
  const phases = [
    { name: 'first frame of an empty tank', act: frame, uploaded: [1, 1], shows: false },
    { name: 'an empty tank', act: () => t.run(1), uploaded: [0, 0], shows: false },
    // A ribbon needs two samples: it shows from the fish's second frame.
    { name: 'an awakened nebula fish swims', act: () => ((fish = t.add(inked('t7_nebula'))), t.run(1)), uploaded: [20, 19], shows: true },
    {
      name: 'the fish is taken away',
      act: () => (t.trails.remove(fish), t.school.removeFish(fish), frame()),
      uploaded: [1, 1],
      shows: false,
    },
    { name: 'empty again', act: () => t.run(1), uploaded: [0, 0], shows: false },
  ];
  for (const phase of phases) {
    const before = buffers.map((b) => b.attribute.version);
    phase.act();
    buffers.forEach((b, i) => {
      assert.equal(b.attribute.version - before[i], phase.uploaded[i], `${phase.name}: ${b.name} uploads`);
      assert.equal(lit(b.attribute), phase.shows, `${phase.name}: ${b.name} shown`);
    });
  }
});
