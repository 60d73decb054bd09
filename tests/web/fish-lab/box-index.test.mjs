// The index of the decor's solid boxes answers region queries exactly as a
// scan of the list would, and never answers for a list it no longer knows.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as THREE from 'three';
import { random } from '../../../web/art.js';
import { boxesInRegion, boxesNearPoint, fillNear, indexBoxes, nearBall, nearList } from '../../../web/fish-lab/ecology/box-index.js';

const touches = (b, r) => b.min.x <= r[3] && b.max.x >= r[0] && b.min.y <= r[4] && b.max.y >= r[1] && b.min.z <= r[5] && b.max.z >= r[2];

// Three pieces of thin cells in layers, and one plain box, as the school sees them.
function pieces(rng) {
  const boxes = [];
  const groups = [];
  for (let p = 0; p < 3; p++) {
    const start = boxes.length;
    const ox = -2 + 1.4 * p;
    for (let j = 0; j < 12; j++) {
      for (let k = 0; k < 6; k++) {
        if (rng() < 0.4) continue;
        const x0 = ox + 0.15 * Math.floor(rng() * 4);
        const min = new THREE.Vector3(x0, 0.4 + 0.15 * j, -0.5 + 0.15 * k);
        boxes.push(new THREE.Box3(min, new THREE.Vector3(x0 + 0.15 * (1 + Math.floor(rng() * 4)), min.y + 0.15, min.z + 0.15)));
      }
    }
    groups.push([start, boxes.length]);
  }
  boxes.push(new THREE.Box3(new THREE.Vector3(1.5, 0.3, 1), new THREE.Vector3(2, 3.5, 1.6)));
  groups.push([boxes.length - 1, boxes.length]);
  return { boxes, groups };
}

test('region queries give the boxes a scan finds, in list order, for the whole list and a near list', () => {
  const rng = random(77);
  const { boxes, groups } = pieces(rng);
  const index = indexBoxes(boxes, groups);
  const near = [];
  const keep = nearList(index, near);
  boxes.forEach((b, i) => i % 3 !== 1 && keep(i));
  for (let q = 0; q < 400; q++) {
    const c = [rng() * 5 - 2.5, rng() * 3, rng() * 3 - 1.5];
    const h = [rng() * 1.5, rng() * 1.5, rng() * 1.5];
    const r = [c[0] - h[0], c[1] - h[1], c[2] - h[2], c[0] + h[0], c[1] + h[1], c[2] + h[2]];
    for (const list of [boxes, near]) {
      const got = boxesInRegion(list, ...r, []);
      assert.deepEqual(
        got,
        list.filter((b) => touches(b, r)),
        `query ${q}`,
      );
    }
  }
  // Touching faces count; a region beside everything gives nothing.
  const first = boxes[0];
  assert.ok(boxesInRegion(boxes, first.max.x, first.min.y, first.min.z, first.max.x + 0.01, first.min.y, first.min.z, []).includes(first));
  assert.deepEqual(boxesInRegion(boxes, 9, 9, 9, 10, 10, 10, []), []);
});

test('a list the index does not know, an old near list or a broken region is answered with the whole list', () => {
  const { boxes, groups } = pieces(random(5));
  const index = indexBoxes(boxes, groups);
  const old = [];
  nearList(index, old)(0);
  const fresh = [];
  nearList(index, fresh)(1);
  const plain = boxes.slice();
  assert.equal(boxesInRegion(old, -9, -9, -9, 9, 9, 9, []), old);
  assert.equal(boxesInRegion(plain, 0, 0, 0, 1, 1, 1, []), plain);
  assert.equal(boxesInRegion(boxes, NaN, 0, 0, 1, 1, 1, []), boxes);
  assert.deepEqual(boxesInRegion(fresh, -9, -9, -9, 9, 9, 9, []), [boxes[1]]);
});

test('a near list holds every box whose nearest point is within reach, in list order', () => {
  const rng = random(31);
  const { boxes, groups } = pieces(rng);
  const index = indexBoxes(boxes, groups);
  const gap = (b, p) =>
    Math.hypot(Math.max(b.min.x - p.x, 0, p.x - b.max.x), Math.max(b.min.y - p.y, 0, p.y - b.max.y), Math.max(b.min.z - p.z, 0, p.z - b.max.z));
  const list = [];
  for (let q = 0; q < 200; q++) {
    const p = new THREE.Vector3(rng() * 6 - 3, rng() * 4, rng() * 4 - 2);
    const reach = rng() * 3.5;
    list.length = 0;
    fillNear(index, p, reach, list);
    assert.deepEqual(
      list,
      boxes.filter((b) => gap(b, p) <= reach),
      `query ${q}`,
    );
    // The list answers region queries while it is the latest one.
    assert.deepEqual(boxesInRegion(list, -9, -9, -9, 9, 9, 9, []), list);
  }
});

test('a ball list answers region queries as the filled near list of the same point would, and keeps every box', () => {
  const rng = random(58);
  const { boxes, groups } = pieces(rng);
  const index = indexBoxes(boxes, groups);
  const balls = [[], []];
  const filled = [];
  for (let q = 0; q < 200; q++) {
    const p = new THREE.Vector3(rng() * 6 - 3, rng() * 4, rng() * 4 - 2);
    const reach = rng() * 3.5;
    const ball = balls[q % 2];
    nearBall(index, p, reach, ball);
    assert.deepEqual(ball, boxes, 'a reader walking the list sees every box');
    // p moves on after the call: the list keeps the point it was given.
    const at = p.clone();
    p.set(99, 99, 99);
    fillNear(index, at, reach, filled);
    const c = [rng() * 5 - 2.5, rng() * 3, rng() * 3 - 1.5];
    const h = [rng() * 2, rng() * 2, rng() * 2];
    const r = [c[0] - h[0], c[1] - h[1], c[2] - h[2], c[0] + h[0], c[1] + h[1], c[2] + h[2]];
    assert.deepEqual(boxesInRegion(ball, ...r, []), boxesInRegion(filled, ...r, []), `query ${q}`);
  }
  // Lists registered since do not take a ball list's answers away.
  const first = boxes[0];
  const centre = first.getCenter(new THREE.Vector3());
  const small = nearBall(index, centre, 0.01, []);
  fillNear(index, new THREE.Vector3(9, 9, 9), 1, []);
  nearBall(index, new THREE.Vector3(-9, -9, -9), 1, []);
  assert.deepEqual(
    boxesInRegion(small, -9, -9, -9, 9, 9, 9, []),
    boxes.filter((b) => b.distanceToPoint(centre) <= 0.01),
  );
});

test('a list asked about again after it was registered anew is answered as registered now', () => {
  const { boxes, groups } = pieces(random(11));
  const far = indexBoxes(boxes.map((b) => b.clone().translate(new THREE.Vector3(20, 0, 0))));
  const region = [-2.5, 0, -1, 25, 1, 1];
  const renew = (list, i) => {
    list.length = 0;
    nearList(far, list)(i);
  };
  const cases = [
    // what, the list, its first registration, the new one
    ['a plain list, then indexed', boxes.slice(), () => {}, (list) => indexBoxes(list, groups)],
    ['a near list of one index, then of another', [], (list) => nearList(indexBoxes(boxes, groups), list)(2), (list) => renew(list, 3)],
    ['a ball list, then a near list of another index', [], (list) => nearBall(indexBoxes(boxes, groups), boxes[0].min, 0.5, list), (list) => renew(list, 5)],
  ];
  for (const [what, list, first, then] of cases) {
    first(list);
    const before = [...boxesInRegion(list, ...region, [])];
    then(list);
    const now = boxesInRegion(list, ...region, []);
    assert.deepEqual(
      now,
      list.filter((b) => touches(b, region)),
      what,
    );
    assert.notDeepEqual(now, before, `${what}: not the answer of the first registration`);
  }
});

test('a point query gives the cube query less the boxes at the reach or beyond, in list order', () => {
  const rng = random(93);
  const { boxes, groups } = pieces(rng);
  const index = indexBoxes(boxes, groups);
  const gapSq = (b, p) => {
    const dx = Math.max(b.min.x - p.x, 0, p.x - b.max.x);
    const dy = Math.max(b.min.y - p.y, 0, p.y - b.max.y);
    const dz = Math.max(b.min.z - p.z, 0, p.z - b.max.z);
    return dx * dx + dy * dy + dz * dz;
  };
  const ball = nearBall(index, new THREE.Vector3(0, 1.5, 0), 2.2, []);
  const within = (list, p, reach, reachSq) =>
    boxesInRegion(list, p.x - reach, p.y - reach, p.z - reach, p.x + reach, p.y + reach, p.z + reach, []).filter((b) => gapSq(b, p) < reachSq);
  for (let q = 0; q < 300; q++) {
    const p = new THREE.Vector3(rng() * 6 - 3, rng() * 4, rng() * 4 - 2);
    const reach = rng() * 2;
    for (const list of [boxes, ball]) assert.deepEqual(boxesNearPoint(list, p, reach, reach * reach, []), within(list, p, reach, reach * reach), `query ${q}`);
  }
  // A cell whose nearest point lies at the reach itself is left out, also
  // inside a piece whose bounds are nearer.
  const cell = boxes[0];
  const beside = new THREE.Vector3(cell.max.x + 0.25, cell.min.y + 0.05, cell.min.z + 0.05);
  const d = beside.x - cell.max.x;
  assert.ok(boxesInRegion(boxes, beside.x - d - 0.01, beside.y, beside.z, beside.x, beside.y, beside.z, []).includes(cell));
  assert.ok(!boxesNearPoint(boxes, beside, d + 0.01, d * d, []).includes(cell));
  assert.ok(boxesNearPoint(boxes, beside, d + 0.01, d * d * 1.0001, []).includes(cell));
});
