// The decor scene in node, with the committed models read from disk: what
// the fish may swim through, what they must avoid, and how the scene
// follows moves, turns, scales and failed loads.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as THREE from 'three';

import { ground } from '../../../web/art.js';
import { createDecorScene } from '../../../web/decor-3d.js';
import { SCAN_RECIPES } from '../../../web/decor-3d/recipes.js';
import { solidBoxes } from '../../../web/fish-lab/ecology.js';
import { sharedUniforms } from '../../../web/shaders.js';
import { diskModelLoader } from '../../support/decor-models.mjs';

function decorScene({ missing = [], loadImage, ground: groundFn = ground } = {}) {
  const logs = [];
  const bounds = [];
  const requests = [];
  const decor = createDecorScene(new THREE.Scene(), sharedUniforms(), groundFn, (list) => bounds.push(list), {
    translationCache: true,
    loadModel: diskModelLoader({ missing, requests }),
    loadImage,
    log: (...args) => logs.push(args.map(String).join(' ')),
  });
  return { decor, logs, bounds, requests };
}

const item = (id, kind, pose) => ({ id, kind, pose: { x: 0, z: 0, yaw: 0, scale: 1, ...pose } });
const objectOf = (decor, id) => decor.inspect().find((o) => o.id === id);

// Shared scenes: the models load once per scene.
const scanned = decorScene();
await scanned.decor.whenReady();

async function show(s, items) {
  s.decor.set(items, null);
  await s.decor.whenReady();
  return s.decor.obstacles();
}

describe('the root arch of the scanned driftwood', () => {
  const cases = [];
  for (const yaw of [0, 0.35, Math.PI / 4]) for (const scale of [0.7, 1, 1.4]) cases.push([yaw, scale]);
  for (const [yaw, scale] of cases) {
    test(`stays open at yaw ${yaw.toFixed(2)}, scale ${scale}`, async () => {
      const [wood] = await show(scanned, [item(1, 'azalea_driftwood', { x: -0.3, z: 0.2, yaw, scale })]);
      assert.equal(objectOf(scanned.decor, 1).source, 'gltf');
      assert.ok(wood.gap, 'the obstacle carries its gap point');
      assert.ok(wood.detail.length > 10, 'the trunk itself is solid');
      const blocked = solidBoxes([wood]).filter((b) => b.containsPoint(wood.gap));
      assert.deepEqual(blocked, [], `cells over the gap at ${wood.gap.toArray()}`);
      // The legs beside the gap are solid, so the arch is not simply empty.
      const near = solidBoxes([wood]).filter((b) => b.distanceToPoint(wood.gap) < 0.7 * scale);
      assert.ok(near.length > 0, 'no solid cells near the arch');
      assert.ok(wood.box.containsPoint(wood.gap));
    });
  }

  test('the gap is a world point of the object: it moves and turns with it', async () => {
    const [a] = await show(scanned, [item(1, 'azalea_driftwood', { x: 0, z: 0, yaw: 0, scale: 1 })]);
    const [b] = await show(scanned, [item(1, 'azalea_driftwood', { x: 1, z: 0, yaw: Math.PI / 2, scale: 2 })]);
    assert.ok(Math.abs(b.gap.x - 1 - 0.02 * 2) < 1e-6, `x ${b.gap.x}`);
    assert.ok(Math.abs(b.gap.z - 0.03 * 2) < 1e-6, `z ${b.gap.z}`);
    assert.ok(Math.abs(b.gap.y - a.gap.y - 0.6 - (ground(1, 0) - ground(0, 0))) < 1e-6);
  });
});

describe('foliage and the fish', () => {
  test('procedural foliage and drawn plants give the fish nothing solid, but keep their boxes', async () => {
    const s = decorScene({ missing: ['calathea_orbifolia_01', 'moss_01'], loadImage: async () => picture(8, 8, 0) });
    s.decor.set([item(1, 'vallisneria_tuft'), item(2, 'red_rotala', { x: 1 }), { ...item('p', 'drawn_plant', { x: -1 }), png: 'data:image/png;base64,AA' }]);
    await s.decor.whenReady();
    const obstacles = s.decor.obstacles();
    assert.deepEqual(obstacles.map((o) => [o.id, o.foliage, o.detail]).sort(), [
      [1, true, null],
      [2, true, null],
      ['p', true, null],
    ]);
    assert.ok(obstacles.every((o) => !o.box.isEmpty()));
    assert.deepEqual(solidBoxes(obstacles), []);
    assert.deepEqual(
      s.decor
        .inspect()
        .map((o) => o.source)
        .sort(),
      ['drawn_plant', 'procedural', 'procedural'],
    );
  });

  test('a scanned tuft has cells only where its stone S04 lies, none along its leaves', async () => {
    const scale = 1.4;
    const [tuft] = await show(scanned, [item(3, 'vallisneria_tuft', { x: 0.4, z: -0.3, scale })]);
    assert.equal(objectOf(scanned.decor, 3).source, 'gltf');
    const stone = SCAN_RECIPES.vallisneria_tuft.find((s) => s.node === 'rock_moss_set_01_rock04');
    const base = tuft.box.min.y;
    assert.ok(tuft.detail.length > 0);
    assert.ok(tuft.box.max.y - base > 1.5, 'the leaves stand tall');
    for (const cell of tuft.detail) {
      assert.ok(cell.max.y <= base + (stone.y + stone.h) * scale + 0.15 + 1e-6, `cell up to ${cell.max.y}`);
      const c = cell.getCenter(new THREE.Vector3());
      const d = Math.hypot(c.x - (0.4 + stone.x * scale), c.z - (-0.3 + stone.z * scale));
      assert.ok(d < (stone.r + 0.2) * scale, `cell ${d} from the stone`);
    }
  });
});

describe('placement', () => {
  test('a move translates the cells; a turn or a new scale rebuilds them', async () => {
    const s = scanned;
    const [before] = await show(s, [item(5, 'seiryu_rock_s', { x: -0.5, z: 0.1, yaw: 0.4, scale: 1 })]);
    const builds = objectOf(s.decor, 5).cellBuilds;
    const [moved] = await show(s, [item(5, 'seiryu_rock_s', { x: 0.3, z: -0.2, yaw: 0.4, scale: 1 })]);
    assert.equal(objectOf(s.decor, 5).cellBuilds, builds, 'a move builds no cells');
    const delta = moved.box.min.clone().sub(before.box.min);
    assert.ok(Math.abs(delta.x - 0.8) < 1e-9 && Math.abs(delta.z + 0.3) < 1e-9);
    assert.equal(moved.detail.length, before.detail.length);
    moved.detail.forEach((c, i) => assert.ok(c.min.distanceTo(before.detail[i].min.clone().add(delta)) < 1e-9));
    await show(s, [item(5, 'seiryu_rock_s', { x: 0.3, z: -0.2, yaw: 1.4, scale: 1 })]);
    assert.equal(objectOf(s.decor, 5).cellBuilds, builds + 1, 'a turn rebuilds');
    await show(s, [item(5, 'seiryu_rock_s', { x: 0.3, z: -0.2, yaw: 1.4, scale: 1.2 })]);
    assert.equal(objectOf(s.decor, 5).cellBuilds, builds + 2, 'a new scale rebuilds');
    const same = s.decor.setTankScale({ x: 1, y: 1, z: 1 });
    assert.equal(same, undefined, 'an unchanged tank scale does nothing');
    const giant = s.decor.setTankScale({ x: 2, y: 1, z: 1.5 });
    assert.equal(objectOf(s.decor, 5).cellBuilds, builds + 3, 'a new tank scale rebuilds');
    assert.ok(Math.abs(giant[0].box.getCenter(new THREE.Vector3()).x - 2 * moved.box.getCenter(new THREE.Vector3()).x) < 0.25);
    s.decor.setTankScale({ x: 1, y: 1, z: 1 });
  });

  test('scales are clamped to 0.35 .. 2; an item without a pose or of an unknown kind is not shown', async () => {
    const s = decorScene();
    const height = (scale) => {
      s.decor.set([item(1, 'coral_branch', { scale })]);
      const [o] = s.decor.obstacles();
      return o.box.max.y - o.box.min.y;
    };
    const unit = height(1);
    for (const [scale, shown] of [
      [3, 2],
      [2, 2],
      [0.1, 0.35],
      [Number.NaN, 1],
      [0.7, 0.7],
    ]) {
      assert.ok(Math.abs(height(scale) - unit * shown) < 1e-6, `scale ${scale} shows as ${height(scale) / unit}`);
    }
    const list = s.decor.set([{ id: 1, kind: 'coral_branch' }, { id: 2, kind: 'coral_branch', pose: null }, item(3, 'sea_serpent'), item(4, 'glow_crystal')]);
    assert.deepEqual(
      list.map((o) => o.id),
      [4],
    );
    assert.deepEqual(
      s.decor.inspect().map((o) => o.id),
      [4],
    );
  });

  test('a drag preview moves the mesh only; a pose without a place ends it', () => {
    const s = decorScene();
    const [rock] = s.decor.set([item(7, 'glow_crystal', { x: -1 })]);
    s.decor.previewDrag(7, { x: 1.2, z: 0.4 });
    const [still] = s.decor.obstacles();
    assert.ok(still.box.equals(rock.box), 'bounds unchanged');
    assert.equal(s.decor.pick(new THREE.Ray(new THREE.Vector3(-1, 5, 0), new THREE.Vector3(0, -1, 0))), null, 'the mesh left its place');
    assert.equal(s.decor.pick(new THREE.Ray(new THREE.Vector3(1.2, 5, 0.4), new THREE.Vector3(0, -1, 0))), 7);
    s.decor.previewDrag(7, { x: Number.NaN, z: 0 });
    assert.equal(s.decor.pick(new THREE.Ray(new THREE.Vector3(-1, 5, 0), new THREE.Vector3(0, -1, 0))), 7, 'back in place');
    assert.equal(s.decor.pick({ origin: [-1, 5, 0], dir: [0, -1, 0] }), 7);
    assert.equal(s.decor.pick(null), null);
  });

  test('set never throws: a failing ground logs and gives no obstacles', () => {
    const s = decorScene({
      ground: () => {
        throw new Error('no sand');
      },
    });
    assert.deepEqual(s.decor.set([item(1, 'pearl_clam')]), []);
    assert.ok(
      s.logs.some((l) => l.startsWith('[decor-3d] set failed safely:')),
      s.logs.join('\n'),
    );
  });
});

describe('failed models', () => {
  test('a missing file makes its kind procedural, with one log line and one bounds callback', async () => {
    const s = decorScene({ missing: ['boulder_01'] });
    s.decor.set([item(1, 'seiryu_rock_s'), item(2, 'seiryu_rock_s', { x: 1, yaw: 1 })]);
    assert.deepEqual(
      s.decor.inspect().map((o) => o.source),
      ['loading', 'loading'],
    );
    assert.deepEqual(s.decor.obstacles(), [], 'loading objects are invisible to the fish');
    await s.decor.whenReady();
    assert.deepEqual(
      s.decor.inspect().map((o) => o.source),
      ['procedural', 'procedural'],
    );
    assert.deepEqual(
      s.logs.filter((l) => l.startsWith('[decor-3d] seiryu_rock_s:')),
      [s.logs[0]],
    );
    assert.equal(s.logs.length, 1);
    assert.equal(s.bounds.length, 1);
    assert.deepEqual(
      s.bounds[0].map((o) => o.id),
      [1, 2],
    );
    assert.ok(s.bounds[0].every((o) => o.detail.length > 0 && o.gap === null));
    // From then on the kind is built procedurally at once, and nothing is fetched again.
    const requests = s.requests.length;
    s.decor.set([item(1, 'seiryu_rock_s'), item(3, 'seiryu_rock_s', { x: -1 })]);
    assert.equal(objectOf(s.decor, 3).source, 'procedural');
    await s.decor.whenReady();
    assert.equal(s.requests.length, requests);
  });

  test('a node missing from a file fails its kind too', async () => {
    const loader = diskModelLoader();
    const s = createDecorScene(new THREE.Scene(), sharedUniforms(), ground, () => {}, {
      loadModel: async (file) => {
        const root = await loader(file);
        if (file === 'moss_01') root.getObjectByName('moss_01_b_LOD0').name = 'renamed';
        return root;
      },
      log: () => {},
    });
    s.set([item(1, 'river_pebbles'), item(2, 'moss_ball', { x: 1 })]);
    await s.whenReady();
    assert.deepEqual(
      s.inspect().map((o) => o.source),
      ['procedural', 'procedural'],
    );
  });
});

// A picture of w × h pixels whose bottom `empty` rows are transparent.
function picture(w, h, empty) {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) data.set([40, 160, 60, y < h - empty ? 255 : 0], 4 * (y * w + x));
  return { width: w, height: h, data };
}

describe('drawn plants', () => {
  test('a plant with an empty bottom band stands on the sand; a bad picture leaves it unseen', async () => {
    const s = decorScene({ loadImage: async (url) => (url.includes('bad') ? Promise.reject(new Error('broken')) : picture(20, 40, 12)) });
    const pose = { x: 0.5, z: 0.5, yaw: 0, scale: 1 };
    s.decor.set([
      { id: 'a', kind: 'drawn_plant', pose, png: 'data:image/png;base64,good', aspect: 0.5 },
      { id: 'b', kind: 'drawn_plant', pose: { ...pose, x: -0.5 }, png: 'data:image/png;base64,bad' },
    ]);
    assert.deepEqual(s.decor.obstacles(), [], 'nothing shows before its picture');
    await s.decor.whenReady();
    const [plant] = s.decor.obstacles();
    assert.equal(plant.id, 'a');
    assert.ok(Math.abs(plant.box.min.y - (ground(0.5, 0.5) - 0.03)) < 0.01, `bottom at ${plant.box.min.y}`);
    // 12 of 40 rows trimmed: the sheet is 0.7 of its full height (width 0.675 / aspect 0.5).
    assert.ok(Math.abs(plant.box.max.y - plant.box.min.y - 1.35 * 0.7) < 0.01);
    assert.equal(plant.detail, null);
    assert.deepEqual(s.logs.filter((l) => l.startsWith('[decor-3d] drawn_plant:')).length, 1);
    assert.equal(s.decor.inspect().find((o) => o.id === 'b').loaded, false);
  });
});
