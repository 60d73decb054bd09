// Feeding: the pellet limit, the splash queue, the time on the sand, the
// claims that spread a school over the food and the meal that fills a fish.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as THREE from 'three';
import { random } from '../../../web/art.js';
import { BOOST_TIME, createFeedSystem, FOOD_LIMIT, REST_TIME } from '../../../web/fish-lab/feed-system.js';

const BOUNDS = () => ({ minX: -2.12, maxX: 2.12, minY: 0.98, maxY: 7.74, minZ: -2.12, maxZ: 2.12 });
const LEVEL = 7.96;
const SAND = 0.4;

// A water simulation whose drop queue can be closed.
function water() {
  const w = { open: true, drops: 0, drop: () => (w.open ? (w.drops++, true) : false) };
  return w;
}

function feeder({ seed = 11, sim = water(), onEat = null } = {}) {
  const scene = new THREE.Scene();
  const food = createFeedSystem(scene, { bounds: BOUNDS(), ground: () => SAND, waterSim: sim, onEat, random: random(seed) });
  return { food, sim, scene };
}

// The few fields of a fish the feeder reads and writes.
function fish(id, head, forward = [1, 0, 0]) {
  return {
    id,
    head: new THREE.Vector3(...head),
    forward: new THREE.Vector3(...forward).normalize(),
    length: 1.42,
    speed: 0.8,
    escapeTimer: 0,
    glassTarget: null,
    probeTarget: null,
  };
}

const run = (food, seconds, list = [], dt = 1 / 60) => {
  for (let t = 0; t < seconds; t += dt) food.update(dt, list, LEVEL);
};

describe('pellets', () => {
  test('each drop adds 3 to 6 pellets; ten drops keep at most 28, the oldest gone first', () => {
    const { food } = feeder();
    food.update(1 / 60, [], LEVEL);
    const sizes = [];
    const firstOfDrop = [];
    for (let i = 0; i < 10; i++) {
      const x = -1.8 + 0.4 * i;
      const n = food.dropFood(x, 0);
      assert.ok(n >= 3 && n <= 6, `drop ${i} gave ${n}`);
      sizes.push(n);
      firstOfDrop.push(x);
    }
    const total = sizes.reduce((a, b) => a + b, 0);
    assert.ok(total > FOOD_LIMIT, 'the drops overfill the tank');
    assert.equal(food.foodCount(), FOOD_LIMIT);
    // The pellets left are the newest ones, in order: the last drop's are last.
    const xs = food.inspect().pellets.map((p) => p.x);
    let k = xs.length;
    for (let i = 9; i >= 0 && k > 0; i--) {
      for (let j = 0; j < sizes[i] && k > 0; j++) {
        k--;
        assert.ok(Math.abs(xs[k] - firstOfDrop[i]) <= 0.27 + 1e-9, `pellet ${k} belongs to drop ${i}`);
      }
    }
  });

  test('a drop without a place lands inside the bounds; every pellet stays 0.08 inside', () => {
    const { food } = feeder({ seed: 3 });
    for (let i = 0; i < 6; i++) food.dropFood(i % 2 ? undefined : 9, i % 2 ? NaN : -9);
    const b = BOUNDS();
    for (const p of food.inspect().pellets) {
      assert.ok(p.x >= b.minX + 0.08 - 1e-9 && p.x <= b.maxX - 0.08 + 1e-9);
      assert.ok(p.z >= b.minZ + 0.08 - 1e-9 && p.z <= b.maxZ - 0.08 + 1e-9);
    }
  });

  test('with the splash queue full pellets wait unseen at the surface, then enter and sink', () => {
    const { food, sim } = feeder();
    food.update(1 / 60, [], LEVEL);
    sim.open = false;
    const n = food.dropFood(0.3, 0.2);
    run(food, 0.5);
    let seen = food.inspect();
    assert.equal(seen.drawn, 0, 'nothing is drawn');
    assert.ok(
      seen.pellets.every((p) => !p.entered && p.y === LEVEL),
      'waiting at the surface without sinking',
    );
    sim.open = true;
    food.update(1 / 60, [], LEVEL);
    seen = food.inspect();
    assert.equal(seen.drawn, n);
    assert.equal(sim.drops, n);
    assert.ok(seen.pellets.every((p) => p.entered && p.y < LEVEL - 0.025));
  });

  test('a pellet lies on the sand for 12 s, then is gone', () => {
    const { food } = feeder();
    food.update(1 / 60, [], LEVEL);
    food.dropFood(0, 0);
    const dt = 1 / 30;
    // Pellets on the sand no longer move: their place names them.
    let resting = new Map();
    const gone = [];
    for (let t = 0; t < 80; t += dt) {
      food.update(dt, [], LEVEL);
      const now = new Map();
      for (const p of food.inspect().pellets) {
        if (p.rest === 0) continue;
        assert.ok(Math.abs(p.y - (SAND + 0.35 * p.size)) < 1e-9, 'on the sand');
        now.set(`${p.x},${p.z}`, p.rest);
      }
      for (const [key, rest] of resting) if (!now.has(key)) gone.push(rest);
      resting = now;
    }
    assert.equal(food.foodCount(), 0);
    assert.ok(gone.length >= 3);
    for (const rest of gone) assert.ok(rest >= REST_TIME - dt - 1e-9 && rest < REST_TIME, `last seen after ${rest} s`);
  });
});

describe('fish and food', () => {
  // A drop near the fish, sunk part of the way.
  function sunkDrop(food, x, z, seconds = 20) {
    food.dropFood(x, z);
    run(food, seconds, [], 1 / 30);
  }

  test('the nearest fish claims first; an earlier claim costs 1.35, so others pick other pellets', () => {
    const { food } = feeder({ seed: 5 });
    food.update(1 / 60, [], LEVEL);
    food.dropFood(0, 0);
    food.dropFood(0, 0);
    run(food, 4, [], 1 / 30);
    const pellets = food.inspect().pellets;
    assert.ok(pellets.length >= 6);
    const a = fish(1, [pellets[0].x - 1.2, pellets[0].y, pellets[0].z]);
    const b = fish(2, [pellets[0].x - 1.3, pellets[0].y + 0.1, pellets[0].z]);
    const c = fish(3, [pellets[0].x - 1.4, pellets[0].y - 0.1, pellets[0].z]);
    food.update(1 / 60, [c, b, a], LEVEL);
    for (const f of [a, b, c]) assert.ok(f.feedTarget && f.feedPellet, `fish ${f.id} has a target`);
    const targets = new Set([a, b, c].map((f) => f.feedPellet));
    assert.equal(targets.size, 3, 'three fish, three pellets');
  });

  test('a single pellet is claimed by every hungry fish', () => {
    const { food } = feeder({ seed: 8 });
    food.update(1 / 60, [], LEVEL);
    food.dropFood(0.5, 0.5);
    run(food, 2);
    // Keep only one pellet: the others are eaten by a fish parked on them.
    const pellets = food.inspect().pellets;
    const eater = fish(9, [0, 0, 0]);
    for (const p of pellets.slice(1)) {
      eater.head.set(p.x, p.y, p.z);
      food.update(1e-4, [eater], LEVEL);
    }
    assert.equal(food.foodCount(), 1);
    const p = food.inspect().pellets[0];
    const list = [fish(1, [p.x - 2, p.y, p.z]), fish(2, [p.x + 1.5, p.y - 1, p.z]), fish(3, [p.x, p.y - 2.5, p.z + 0.5])];
    food.update(1 / 60, list, LEVEL);
    assert.ok(list.every((f) => f.feedPellet && f.feedPellet === list[0].feedPellet));
  });

  test('the aim leads a sinking pellet; a pellet on the sand is met just above it, inside the bounds', () => {
    const { food } = feeder({ seed: 2 });
    food.update(1 / 60, [], LEVEL);
    food.dropFood(0, 0);
    run(food, 3);
    const f = fish(1, [-2, 4, 0]);
    food.update(1 / 60, [f], LEVEL);
    const pellet = food.inspect().pellets.find((p) => p.x === f.feedPellet.position.x);
    assert.ok(f.feedTarget.y < pellet.y, 'below the sinking pellet');
    run(food, 60, [], 1 / 30);
    food.dropFood(0, 0);
    run(food, 60, [], 1 / 30);
    f.head.set(-2, 2, 0);
    food.update(1 / 60, [f], LEVEL);
    assert.ok(f.feedTarget, 'a resting pellet is still food');
    assert.equal(f.feedTarget.y, BOUNDS().minY + 0.08, 'the sand lies below the swim bounds');
  });

  test('a meal of 6 to 9 pellets fills the fish for 8 to 14 s; then it eats again', () => {
    const eaten = [];
    const { food } = feeder({ seed: 21, onEat: (f, at) => eaten.push([f.id, at]) });
    food.update(1 / 60, [], LEVEL);
    const f = fish(1, [0, 0, 0]);
    // Feed it pellet by pellet: park its mouth on each new pellet.
    const feedOne = () => {
      food.dropFood(0, 0);
      food.update(1e-4, [], LEVEL);
      const p = food.inspect().pellets.at(-1);
      f.head.set(p.x, p.y, p.z);
      food.update(1e-4, [f], LEVEL);
    };
    let meal = 0;
    while (!f.happy && meal < 20) {
      feedOne();
      meal++;
    }
    assert.ok(meal >= 6 && meal <= 9, `meal of ${meal}`);
    assert.equal(eaten.length, meal);
    assert.ok(f.feedBoost > 0 && f.feedBoost <= BOOST_TIME);
    // Full: happy, no target, no bites even with food at its mouth.
    let full = 0;
    const dt = 0.05;
    for (; full < 20; full += dt) {
      feedOne();
      if (!f.happy) break;
      assert.equal(f.feedTarget, null);
      food.update(dt, [f], LEVEL);
      if (!f.happy) break;
    }
    assert.ok(full >= 8 - 0.1 && full <= 14 + 0.1, `full for ${full.toFixed(2)} s`);
    const before = eaten.length;
    feedOne();
    assert.equal(eaten.length, before + 1, 'hungry again');
  });

  test('busy fish ignore food; bad time steps change nothing', () => {
    const { food } = feeder();
    food.update(1 / 60, [], LEVEL);
    food.dropFood(0, 0);
    run(food, 1);
    const p = food.inspect().pellets[0];
    const busy = [fish(1, [p.x, p.y, p.z]), fish(2, [p.x, p.y, p.z]), fish(3, [p.x, p.y, p.z])];
    busy[0].escapeTimer = 0.3;
    busy[1].glassTarget = {};
    busy[2].probeTarget = {};
    const count = food.foodCount();
    food.update(1 / 60, busy, LEVEL);
    assert.equal(food.foodCount(), count);
    assert.ok(busy.every((f) => f.feedTarget === null));
    const still = JSON.stringify(food.inspect());
    for (const dt of [0, -1, NaN, Infinity]) food.update(dt, busy, LEVEL);
    assert.equal(JSON.stringify(food.inspect()), still);
  });
});

test('the food cloud is uploaded only while it draws something', () => {
  const { food } = feeder();
  const attribute = food.points.geometry.getAttribute('aAlpha');
  const uploads = (act) => {
    const before = attribute.version;
    act();
    return attribute.version - before;
  };
  assert.equal(
    uploads(() => run(food, 1)),
    0,
    'no food: nothing to upload',
  );
  food.dropFood(0, 0);
  const frames = uploads(() => run(food, 1));
  assert.ok(frames > 0 && food.inspect().drawn > 0, 'pellets in the water are uploaded');
  for (let t = 0; t < 600 && (food.foodCount() > 0 || food.inspect().particles > 0); t++) run(food, 1);
  assert.equal(food.inspect().drawn, 0, 'the food is gone');
  assert.equal(
    uploads(() => run(food, 1)),
    0,
    'eaten or faded: nothing to upload again',
  );
});
