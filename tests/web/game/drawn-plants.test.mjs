import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { DECOR, drawnPlantEdge, drawnPlantRadius, normalizeDrawPlantPose, placementEdge } from '../../../web/game/decor.js';
import { findDrawPlantSpot, readDrawPlants, writeDrawPlants } from '../../../web/game/drawn-plants.js';
import { memoryStorage } from '../../support/memory-storage.mjs';

const KEY = 'marevo.m24.draw-plant.v1';
const PNG = 'data:image/png;base64,AAAA';

describe('placement edges', () => {
  test('the edge is the floor of (2.21 − radius × scale) in hundredths, as doubles compute it', () => {
    const cases = [
      // In doubles 2.21 − 0.39 and 2.21 − 0.93 fall just below 1.82 and 1.28.
      ['moss_ball', 1, 1.81],
      ['azalea_driftwood', 1, 1.27],
      ['azalea_driftwood', 1.4, 0.9],
      ['vallisneria_tuft', 1.4, 1.42],
      ['pearl_clam', 0.7, 1.77],
      ['glass_diffuser', 1, 1.87],
    ];
    for (const [kind, scale, edge] of cases) assert.equal(placementEdge(kind, scale), edge, `${kind} × ${scale}`);
    assert.equal(Object.keys(DECOR).length, 12);
  });

  test('a drawn plant footprint follows its aspect within bounds', () => {
    const cases = [
      // aspect, radius
      [undefined, 0.42 * 0.85],
      ['wide', 0.42 * 0.85],
      [0.1, 0.28],
      [0.65, 0.28],
      [1, 0.42],
      [1.2, 0.504],
      [3, 0.58],
      [50, 0.58],
    ];
    for (const [aspect, radius] of cases) assert.ok(Math.abs(drawnPlantRadius(aspect) - radius) < 1e-12, `${aspect}: ${drawnPlantRadius(aspect)}`);
    assert.equal(drawnPlantEdge(1, 1), 1.79);
    assert.equal(drawnPlantEdge(3, 1.4), 1.39);
  });

  test('a drawn plant pose wraps its yaw into (−π, π]', () => {
    const cases = [
      [4, 4 - 2 * Math.PI],
      [Math.PI, Math.PI],
      [-Math.PI, Math.PI],
      [7 * Math.PI, Math.PI],
      [-4, -4 + 2 * Math.PI],
      [0.5, 0.5],
      ['x', 0],
    ];
    for (const [yaw, expected] of cases) {
      const pose = normalizeDrawPlantPose({ x: 0, z: 0, yaw, scale: 1 }, 1);
      assert.ok(Math.abs(pose.yaw - expected) < 1e-12, `${yaw} → ${pose.yaw}`);
    }
    assert.deepEqual(normalizeDrawPlantPose({ x: 5, z: -5, scale: 0.2 }, 1), { x: 1.91, z: -1.91, yaw: 0, scale: 0.7 });
  });
});

describe('the drawn-plant record', () => {
  test('the lenient reader keeps usable rows and makes each sound', () => {
    const record = {
      version: 1,
      items: [
        {
          id: '  plant-a ',
          name: `  ${'长'.repeat(45)}  `,
          png: PNG,
          fx: { glow: PNG, bad: 'javascript:x', worse: 5 },
          aspect: 9,
          inTank: true,
          pose: { x: 9, z: 0, yaw: 4, scale: 1 },
          updatedAt: 12,
        },
        { id: 'plant-a', name: 'later duplicate' },
        { id: '   ' },
        { id: 7 },
        'not a row',
        { id: 'plant-b', png: 'https://example.com/x.png', sway: false, inTank: 'yes', aspect: 'tall', updatedAt: 'soon' },
      ],
    };
    const { version, items } = readDrawPlants(JSON.stringify(record));
    assert.equal(version, 1);
    assert.deepEqual(
      items.map((p) => p.id),
      ['plant-a', 'plant-b'],
    );
    const [a, b] = items;
    assert.equal(a.name, '长'.repeat(40));
    assert.deepEqual(a.fx, { glow: PNG });
    assert.equal(a.aspect, 3);
    assert.ok(Math.abs(a.pose.yaw - (4 - 2 * Math.PI)) < 1e-12);
    assert.equal(a.pose.x, drawnPlantEdge(3, 1));
    assert.deepEqual([b.png, b.sway, b.inTank, b.aspect, b.updatedAt, b.name], ['', false, false, 0.85, 0, '']);
    for (const bad of [null, '', '{oops', '[1,2]', '"text"']) assert.deepEqual(readDrawPlants(bad), { version: 1, items: [] }, String(bad));
    const failing = {
      getItem() {
        throw new Error('SecurityError');
      },
    };
    assert.deepEqual(readDrawPlants(failing), { version: 1, items: [] });
  });

  test('a write merges over the stored entries: unknown fields survive, left-out entries go', () => {
    const storage = memoryStorage({
      [KEY]: JSON.stringify({
        version: 1,
        owner: 'cloud',
        items: [
          { id: 'plant-a', png: PNG, inTank: true, pose: { x: 0, z: 0, yaw: 0, scale: 1 }, cloudId: 'c-17', strokes: [1, 2] },
          { id: 'plant-b', png: PNG },
        ],
      }),
    });
    const state = writeDrawPlants(storage, (items) => items.filter((p) => p.id === 'plant-a').map((p) => ({ ...p, pose: { ...p.pose, x: 0.75 } })));
    const written = JSON.parse(storage.getItem(KEY));
    assert.equal(written.owner, 'cloud');
    assert.equal(written.version, 1);
    assert.deepEqual(
      written.items.map((p) => p.id),
      ['plant-a'],
    );
    assert.equal(written.items[0].cloudId, 'c-17');
    assert.deepEqual(written.items[0].strokes, [1, 2]);
    assert.equal(written.items[0].pose.x, 0.75);
    assert.equal(state.items[0].pose.x, 0.75);

    // Bad stored text counts as an empty record.
    const fresh = memoryStorage({ [KEY]: '{broken' });
    writeDrawPlants(fresh, () => [{ id: 'plant-c', png: PNG }]);
    assert.deepEqual(JSON.parse(fresh.getItem(KEY)), { version: 1, items: [{ id: 'plant-c', png: PNG }] });
  });

  test('a plant goes to the roomiest spot, keeping its yaw and scale; a full floor puts it in the middle', () => {
    const plant = { id: 'plant-a', aspect: 1, pose: { x: 0, z: 0, yaw: 1, scale: 1.2 } };
    // Nothing placed: z nearest 0.35, then the centre line.
    assert.deepEqual(findDrawPlantSpot([], plant), { x: 0, z: 0.32, yaw: 1, scale: 1.2 });
    // The plant itself does not count as something in the way.
    assert.deepEqual(findDrawPlantSpot([{ ...plant, pose: { x: 0, z: 0.32, yaw: 0, scale: 1 } }], plant), { x: 0, z: 0.32, yaw: 1, scale: 1.2 });
    const rock = { id: 1, kind: 'seiryu_rock_s', pose: { x: 0, z: 0.32, yaw: 0, scale: 1 } };
    const spot = findDrawPlantSpot([rock], plant);
    assert.ok(Math.hypot(spot.x, spot.z - 0.32) - 0.59 - 0.42 >= 0.02, JSON.stringify(spot));
    const crowd = [];
    for (const x of [-1.6, -0.8, 0, 0.8, 1.6])
      for (const z of [-1.6, -0.8, 0, 0.8, 1.6]) crowd.push({ id: crowd.length + 1, kind: 'pearl_clam', pose: { x, z, yaw: 0, scale: 1.4 } });
    assert.deepEqual(findDrawPlantSpot(crowd, plant), { x: 0, z: 0, yaw: 1, scale: 1.2 });
  });
});
