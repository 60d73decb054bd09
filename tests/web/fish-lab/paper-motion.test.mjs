import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as THREE from 'three';
import {
  cameraBasis,
  chooseObserver,
  fitPaper,
  makePaperPose,
  orient,
  paperPoint,
  paperSafety,
  prepareTurn,
  triangleMeetsBox,
  updatePaper,
  updatePointer,
} from '../../../web/fish-lab/paper-motion.js';

const close = (a, b, eps = 1e-9) => assert.ok(Math.abs(a - b) <= eps, `${a} vs ${b}`);
const WIDE = Object.freeze({ minX: -5, maxX: 5, minY: 0.5, maxY: 7.5, minZ: -3, maxZ: 3 });
const NARROW = Object.freeze({ minX: -5, maxX: 5, minY: 0.5, maxY: 7.5, minZ: -2, maxZ: 2 });

function makeCamera() {
  const camera = new THREE.PerspectiveCamera(45, 16 / 9, 0.1, 100);
  camera.position.set(0, 4, 14);
  camera.lookAt(0, 4, 0);
  camera.updateMatrixWorld();
  return camera;
}

// A sheet fish with its spine laid straight back from `at` along `heading`.
function makeFish({
  at = [0, 4, 0],
  heading = [1, 0, 0],
  length = 1,
  small = true,
  bounds = WIDE,
  schooling = true,
  speed = 1,
  archetype = 'schooling_mini',
  camera = makeCamera(),
} = {}) {
  const dir = new THREE.Vector3(...heading).normalize();
  const head = new THREE.Vector3(...at);
  const nodes = Array.from({ length: 9 }, (_, i) => head.clone().addScaledVector(dir, -(length / 8) * i));
  const fish = {
    id: 1,
    length,
    bodyHeight: length * 0.44,
    small,
    schooling,
    archetype,
    bounds,
    preset: { waveNumber: 7.55 },
    nodes,
    head: nodes[0],
    forward: dir.clone(),
    velocity: dir.clone().multiplyScalar(speed),
    speed,
    thrust: 0.15,
    state: 'COAST',
    swimPhase: 0,
    escapeTimer: 0,
    escapeDuration: 0.56,
    escapeSide: 1,
    escapeDir: new THREE.Vector3(),
    cruiseSign: 1,
    forcedTurn: { timer: 0, dir: new THREE.Vector3() },
    wallTurn: { side: 1, timer: 0.3 },
    recovery: { dir: new THREE.Vector3(), timer: 0.4 },
    flinch: new THREE.Vector3(),
    pointerTarget: null,
    pointerEscape: false,
    counters: { startles: 0 },
    rng: () => 0.25,
    uniforms: {
      uPaperColumns: { value: new Float32Array(98) },
      uPaperCenter: { value: new THREE.Vector3() },
      uPaperRight: { value: new THREE.Vector3() },
      uPaperUp: { value: new THREE.Vector3() },
      uPaperNormal: { value: new THREE.Vector3() },
    },
    mesh: { position: new THREE.Vector3() },
  };
  fish.paper = makePaperPose(fish, 1, camera);
  return fish;
}

// Where the pointer must sit (device coordinates) to be over a world point.
function ndcOf(point, camera) {
  const p = point.clone().project(camera);
  return { x: p.x, y: p.y };
}

function snapshot(value) {
  return JSON.stringify(value, (k, v) => {
    if (k === 'camera' || k === 'basis') return undefined;
    if (v instanceof Float32Array) return Array.from(v);
    return v;
  });
}

test('orientation faces the eye and mirrors consistently', () => {
  const camera = makeCamera();
  const basis = cameraBasis(camera);
  const pose = makePaperPose({ length: 1, speed: 0 });
  for (const [pitch, direction, centre] of [
    [0, 1, [0, 4, 0]],
    [0.2, 1, [3, 1, -2]],
    [0.2, -1, [3, 1, -2]],
    [-0.2, -1, [-4, 6, 2]],
  ]) {
    pose.pitch = pitch;
    pose.direction = direction;
    const c = new THREE.Vector3(...centre);
    orient(pose, c, basis);
    const toEye = basis.eye.clone().sub(c).normalize();
    close(pose.normal.dot(toEye), 1, 1e-12);
    close(pose.right.dot(pose.normal), 0, 1e-12);
    close(pose.up.dot(pose.normal), 0, 1e-12);
    close(pose.right.dot(pose.up), 0, 1e-12);
    close(pose.right.length(), 1, 1e-12);
    // The drawn snout side (right × direction) climbs by the pitch whichever way it faces.
    const horizontal = basis.right.clone().addScaledVector(pose.normal, -basis.right.dot(pose.normal)).normalize();
    const vertical = new THREE.Vector3().crossVectors(pose.normal, horizontal);
    const snout = pose.right.clone().multiplyScalar(direction);
    close(snout.dot(vertical), Math.sin(pitch), 1e-12);
    close(snout.dot(horizontal), direction * Math.cos(pitch), 1e-12);
    close(pose.up.dot(vertical), Math.cos(pitch), 1e-12);
  }
  // Eye at the centre: falls back to the camera axes.
  orient(pose, basis.eye.clone(), basis);
  close(pose.normal.dot(basis.forward), -1, 1e-12);
});

test('turn: squashed to 18 % and mirrored exactly at the midpoint, slowed by half there', () => {
  for (const [schooling, duration] of [
    [true, 0.36],
    [false, 0.39],
  ]) {
    const fish = makeFish({ schooling, heading: [-1, 0, 0] });
    fish.paper.direction = 1;
    fish.escapeTimer = 0.3;
    assert.equal(prepareTurn(fish, 1 / 60), 1);
    assert.equal(fish.paper.counters.starts, 1);
    assert.equal(fish.paper.width, 1);

    const before = makeFish({ schooling, heading: [-1, 0, 0] });
    before.paper.direction = 1;
    before.escapeTimer = 0.3;
    prepareTurn(before, 1 / 60);
    prepareTurn(before, duration / 2 - 0.002);
    assert.equal(before.paper.direction, 1, 'not mirrored before the midpoint');

    const factor = prepareTurn(fish, duration / 2);
    assert.equal(fish.paper.direction, -1);
    assert.equal(fish.paper.counters.switches, 1);
    close(fish.paper.width, 0.18, 1e-12);
    close(factor, 0.5, 1e-12);

    prepareTurn(fish, duration / 2);
    assert.equal(fish.paper.turnTime, -1);
    assert.equal(fish.paper.width, 1);
    assert.equal(fish.paper.counters.ends, 1);
    close(fish.paper.kick, 0.6);
  }
  const quarter = makeFish({ heading: [-1, 0, 0] });
  quarter.paper.direction = 1;
  quarter.escapeTimer = 0.3;
  prepareTurn(quarter, 1 / 60);
  close(prepareTurn(quarter, 0.09), 1 - 0.5 * Math.pow(Math.sin(Math.PI / 4), 0.35), 1e-12);
  close(quarter.paper.width, 0.18 + 0.82 * 0.5, 1e-12);
});

test('hysteresis: swimming at the camera never flips', () => {
  for (const at of [
    [0, 4, 0],
    [3, 1.5, -2],
    [-4, 6, 2],
  ]) {
    const fish = makeFish({ at });
    fish.paper.direction = -1;
    const eye = cameraBasis(makeCamera()).eye;
    for (let i = 0; i < 600; i++) {
      fish.velocity.subVectors(eye, fish.nodes[4]).setLength(1.4);
      prepareTurn(fish, 1 / 60);
    }
    assert.equal(fish.paper.counters.starts, 0, `at ${at}`);
    assert.equal(fish.paper.direction, -1);
  }
});

test('hysteresis: a fish jittering at a wall flips no more often than the gap', () => {
  const cases = [
    { small: true, bounds: WIDE, gap: 0.8 },
    { small: true, bounds: NARROW, gap: 0.8 * 1.35 },
    { small: false, bounds: WIDE, gap: 1.5 },
  ];
  for (const { small, bounds, gap } of cases) {
    const fish = makeFish({ small, bounds });
    const starts = [];
    const dt = 1 / 60;
    for (let i = 0; i < 1200; i++) {
      const t = i * dt;
      // Sideways direction reverses every 0.5 s.
      fish.velocity.set(Math.floor(t / 0.5) % 2 ? -1 : 1, 0, 0);
      const before = fish.paper.counters.starts;
      prepareTurn(fish, dt);
      if (fish.paper.counters.starts > before) starts.push(t);
    }
    assert.ok(starts.length >= 3, `turns happen (${starts.length})`);
    for (let i = 1; i < starts.length; i++) assert.ok(starts[i] - starts[i - 1] >= gap - 1e-9, `gap ${starts[i] - starts[i - 1]} < ${gap}`);
  }
});

test('hysteresis: an escape flips at once, a calm fish waits', () => {
  for (const [escapeTimer, startsNow] of [
    [0.4, 1],
    [0, 0],
  ]) {
    const fish = makeFish();
    fish.paper.direction = 1;
    fish.paper.sinceTurn = 0.05;
    fish.velocity.set(-1.5, 0, 0);
    fish.escapeTimer = escapeTimer;
    prepareTurn(fish, 1 / 60);
    assert.equal(fish.paper.counters.starts, startsNow);
  }
});

test('a moving pointer scares small fish, a resting one does not', () => {
  const cases = [
    [0.1, true],
    [2.9, true],
    [3.0, false],
    [8, false],
  ];
  for (const [sinceMove, flees] of cases) {
    const camera = makeCamera();
    const fish = makeFish({ camera });
    const aside = fish.nodes[4].clone().add(new THREE.Vector3(0.5, 0.3, 0));
    const pointer = { active: true, ...ndcOf(aside, camera), moved: 10, observer: null };
    const emitted = [];
    updatePointer(fish, pointer, camera, 10 + sinceMove, (p, n) => emitted.push(n));
    assert.equal(fish.paper.near, true);
    assert.equal(fish.escapeTimer > 0, flees, `after ${sinceMove} s`);
    assert.equal(fish.pointerEscape, flees);
    if (flees) {
      // Straight away from the threat (the pointer sits up and to the right).
      const away = new THREE.Vector3(-0.5, -0.3, 0).normalize();
      assert.ok(fish.escapeDir.dot(away) > 0.999, JSON.stringify(fish.escapeDir));
      assert.equal(fish.wallTurn.timer, 0);
      assert.equal(fish.recovery.timer, 0);
      assert.deepEqual(emitted, [4, 5]);
      assert.equal(fish.paper.lastEscape, 10 + sinceMove);
      // Staying near does not start another escape.
      fish.escapeTimer = 0.1;
      updatePointer(fish, pointer, camera, 10 + sinceMove + 0.4);
      assert.equal(fish.escapeTimer, 0.1);
    }
  }
});

test('larger fish only flinch while the pointer has just moved', () => {
  for (const [sinceMove, flinches] of [
    [0.2, true],
    [0.5, false],
    [5, false],
  ]) {
    const camera = makeCamera();
    const fish = makeFish({ camera, small: false, length: 1.42 });
    const aside = fish.nodes[4].clone().add(new THREE.Vector3(0.6, 0, 0));
    const pointer = { active: true, ...ndcOf(aside, camera), moved: 10, observer: null };
    updatePointer(fish, pointer, camera, 10 + sinceMove);
    assert.equal(fish.escapeTimer, 0);
    assert.equal(fish.pointerTarget, null);
    if (flinches) {
      close(fish.flinch.length(), 1 - 0.6 / (1.5 * 1.42), 1e-6);
      assert.ok(fish.flinch.x < -0.99 * fish.flinch.length());
    } else assert.equal(fish.flinch.lengthSq(), 0);
  }
});

test('a resting pointer draws one observer at a time, in spells of at most 3.5 s', () => {
  const camera = makeCamera();
  const school = [
    [-1, 4, 0],
    [0.5, 4.3, 0],
    [2, 3.5, 0],
  ].map((at, i) => Object.assign(makeFish({ camera, at }), { id: i + 1 }));
  const big = makeFish({ camera, at: [0.2, 4, 0], small: false, length: 1.42 });
  const fishes = [...school, big];
  // Resting above the school, out of fleeing range.
  const pointer = { active: true, ...ndcOf(new THREE.Vector3(0.5, 6.2, 0), camera), moved: 0, observer: null };
  const dt = 1 / 30;
  assert.equal(chooseObserver(fishes, pointer, camera, 2.9), null);
  assert.equal(pointer.observer, null);
  // The nearest small fish for its size is picked; the large one never is.
  assert.equal(chooseObserver(fishes, pointer, camera, 3), school[1]);
  assert.equal(chooseObserver(fishes, pointer, camera, 3.1), school[1], 'kept while chosen');
  pointer.observer = null;
  school[1].escapeTimer = 0.2;
  assert.notEqual(chooseObserver(fishes, pointer, camera, 3), school[1], 'not while escaping');
  school[1].escapeTimer = 0;
  pointer.observer = null;
  const spellStart = new Map();
  let spells = 0;
  for (let i = 0; i < 600; i++) {
    const time = i * dt;
    chooseObserver(fishes, pointer, camera, time);
    for (const fish of fishes) updatePointer(fish, pointer, camera, time, null);
    const looking = fishes.filter((f) => f.pointerTarget?.curiosity);
    assert.ok(looking.length <= 1, `one observer at ${time}`);
    if (time < 3) assert.equal(looking.length, 0, 'nobody looks before the pointer rested 3 s');
    for (const fish of fishes) {
      if (fish.pointerTarget?.curiosity) {
        if (!spellStart.has(fish)) {
          spellStart.set(fish, time);
          spells += 1;
        }
        assert.ok(time - spellStart.get(fish) <= 3.5 + 1e-9, 'spell too long');
      } else spellStart.delete(fish);
    }
    assert.equal(big.pointerTarget, null);
    assert.ok(fishes.every((f) => f.escapeTimer === 0));
  }
  assert.ok(spells >= 4, `spells follow each other (${spells})`);
});

test('the observer looks from two lengths away on its own side, or holds there', () => {
  const camera = makeCamera();
  const cases = [
    { dx: 3, hold: false, expectX: 1 },
    { dx: 2, hold: true, expectX: 0 },
    { dx: -0.6, hold: false, expectX: -0.6 + 2 },
  ];
  for (const { dx, hold, expectX } of cases) {
    const fish = makeFish({ camera, at: [0, 4, 0] });
    const centre = fish.nodes[4].clone();
    const pointer = { active: true, ...ndcOf(centre.clone().add(new THREE.Vector3(dx, 0, 0)), camera), moved: 0, observer: fish };
    fish.paper.curiosityStart = 9.5;
    updatePointer(fish, pointer, camera, 10);
    const t = fish.pointerTarget;
    assert.ok(t?.curiosity && t.active, `dx ${dx}`);
    assert.equal(t.hold, hold);
    close(t.target.x - centre.x, expectX, 1e-6);
    close(t.target.y, centre.y, 1e-6);
  }
  // Near the side wall the target stays 0.55 lengths inside.
  const fish = makeFish({ camera, at: [4.7, 4, 0] });
  const pointer = { active: true, ...ndcOf(fish.nodes[4].clone().add(new THREE.Vector3(-1, 0, 0)), camera), moved: 0, observer: fish };
  updatePointer(fish, pointer, camera, 10);
  close(fish.pointerTarget.target.x, WIDE.maxX - 0.55, 1e-9);
  // Pointer gone: the target and the near flag go.
  updatePointer(fish, { active: false }, camera, 10.1);
  assert.equal(fish.pointerTarget, null);
  assert.equal(fish.paper.near, false);
});

const makeBox = (min, max) => new THREE.Box3(new THREE.Vector3(...min), new THREE.Vector3(...max));

test('triangle against box', () => {
  const box = makeBox([0, 0, 0], [1, 1, 1]);
  const v = (x, y, z) => new THREE.Vector3(x, y, z);
  const cases = [
    ['through the box', [v(-1, 0.5, 0.5), v(2, 0.5, 0.5), v(0.5, 2, 0.5)], true],
    ['inside the box', [v(0.2, 0.2, 0.2), v(0.8, 0.2, 0.2), v(0.5, 0.8, 0.5)], true],
    ['large, around a small box', [v(-10, -10, 0.5), v(10, -10, 0.5), v(0, 10, 0.5)], true],
    ['beside it', [v(1.1, 0, 0), v(2, 0, 0), v(1.5, 1, 1)], false],
    ['its bounding box overlaps, the triangle passes by the corner', [v(2.2, 0, 0.5), v(0, 2.2, 0.5), v(2.2, 2.2, 0.5)], false],
    ['its hypotenuse cuts the corner', [v(1.6, 0, 0.5), v(0, 1.6, 0.5), v(1.6, 1.6, 0.5)], true],
    ['parallel above the top face', [v(-1, 1.01, -1), v(2, 1.01, -1), v(0, 1.01, 2)], false],
    ['slanted past the far corner', [v(3.2, 0, 0), v(0, 3.2, 0), v(0, 0, 3.2)], false],
    ['slanted through the far corner', [v(2.8, 0, 0), v(0, 2.8, 0), v(0, 0, 2.8)], true],
    ['edge touching a face', [v(1, 0.5, 0.5), v(2, 0.5, 0.5), v(2, 0.6, 0.5)], true],
  ];
  for (const [name, [a, b, c], hits] of cases) assert.equal(triangleMeetsBox(a, b, c, box), hits, name);
});

test('decor in the empty corner of a tilted sheet box is not a cut', () => {
  const fish = makeFish({ at: [0.5, 4, 0] });
  fish.paper.pitch = 0.2;
  fitPaper(fish, [], 1 / 60);
  const pose = fish.paper;
  const corner = new THREE.Box3();
  for (let j = 0; j <= 48; j++) for (const y of [-0.22, 0.22]) corner.expandByPoint(paperPoint(fish, j, y));
  // The snout end of the sheet climbs, so the box's top tail-side corner holds no sheet.
  const pebble = makeBox([corner.min.x - 0.1, corner.max.y - 0.05, -0.5], [corner.min.x + 0.04, corner.max.y + 0.1, 0.5]);
  assert.ok(corner.intersectsBox(pebble));
  assert.equal(paperSafety(fish, [pebble], pose.center, pose.scale) & 1, 0);
  const through = makeBox([pose.center.x - 0.05, 0, -0.5], [pose.center.x + 0.05, 8, 0.5]);
  assert.equal(paperSafety(fish, [through], pose.center, pose.scale) & 1, 1);
  // A speck just inside the lower tail corner still counts.
  const tip = paperPoint(fish, 48, -0.2);
  const speck = makeBox([tip.x + 0.002, tip.y - 0.003, -0.5], [tip.x + 0.006, tip.y + 0.001, 0.5]);
  assert.equal(paperSafety(fish, [speck], pose.center, pose.scale) & 1, 1);
});

test('a sheet pressed against decor shrinks instead of cutting into it', () => {
  const fish = makeFish({ at: [0.5, 4, 0] });
  fitPaper(fish, [], 1 / 60);
  const nominal = fish.paper.scale;
  assert.equal(fish.paper.shownScale, nominal);
  const centre = fish.nodes[4];
  // A rock just behind the tail tip of the full-size sheet.
  const rock = makeBox([centre.x - 0.5 * nominal - 0.3, 0, -1], [centre.x - 0.5 * nominal + 0.06, 8, 1]);
  assert.ok(paperSafety(fish, [rock], fish.paper.center, nominal) & 1, 'the full sheet cuts the rock');

  let previous = fish.paper.shownScale;
  for (let i = 0; i < 90; i++) {
    fitPaper(fish, [rock], 1 / 60);
    assert.ok(previous - fish.paper.shownScale <= 1.6 / 60 + 1e-9, 'shown size eases');
    previous = fish.paper.shownScale;
  }
  const pose = fish.paper;
  assert.ok(pose.scale < nominal && pose.scale >= 0.65 * nominal, `scale ${pose.scale / nominal}`);
  assert.equal(paperSafety(fish, [rock], pose.center, pose.scale) & 1, 0);
  assert.equal(pose.relocations, 0);
  close(pose.center.distanceTo(fish.nodes[4]), 0, 1e-9);
  close(pose.shownScale, pose.scale, 1e-9);
  // What the shader gets.
  const u = fish.uniforms;
  close(u.uPaperRight.value.length(), pose.width * pose.shownScale, 1e-6);
  close(u.uPaperUp.value.length(), pose.shownScale, 1e-6);
  assert.ok(u.uPaperCenter.value.equals(pose.shownCenter) && fish.mesh.position.equals(pose.shownCenter));

  // Away from the rock it grows back, slower than it shrank.
  fitPaper(fish, [], 1 / 60);
  close(pose.scale, nominal, 1e-12);
  close(pose.shownScale - previous, 0.65 / 60, 1e-9);
});

test('a sheet with decor through its middle moves along the spine', () => {
  const fish = makeFish({ at: [0.5, 4, 0] });
  const centre = fish.nodes[4];
  const post = makeBox([centre.x - 0.1, 0, -1], [centre.x + 0.1, 8, 1]);
  fitPaper(fish, [post], 1 / 60);
  const pose = fish.paper;
  assert.equal(pose.relocations, 1);
  assert.equal(paperSafety(fish, [post], pose.center, pose.scale) & 1, 0);
  assert.ok(pose.center.distanceTo(centre) > 0.2, 'moved off node 4');
  // A post that no re-centring can clear: back at node 4, as small as the ladder goes.
  const wall = makeBox([centre.x - 1, 0, -1], [centre.x + 1, 8, 1]);
  const stuck = makeFish({ at: [0.5, 4, 0] });
  fitPaper(stuck, [wall], 1 / 60);
  close(stuck.paper.center.distanceTo(centre), 0, 1e-9);
  assert.ok(stuck.paper.scale < 0.03);
});

test('a sheet made without a camera follows the camera of the frame', () => {
  const camera = makeCamera();
  const fish = makeFish({ camera });
  fish.paper.camera = null;
  cameraBasis(camera);
  fitPaper(fish, [], 1 / 60);
  assert.ok(fish.paper.fitted);
  close(fish.paper.normal.dot(cameraBasis(camera).forward), -1, 1e-3);
});

test('a sheet at the glass is kept inside the tank', () => {
  for (const at of [
    [5.2, 4, 0],
    [-4.45, 4, 0],
    [0.5, 7.45, 0],
  ]) {
    const fish = makeFish({ at });
    fitPaper(fish, [], 1 / 60);
    const box = new THREE.Box3();
    for (let j = 0; j <= 48; j++) {
      for (const y of [-0.22, 0.22]) box.expandByPoint(paperPoint(fish, j, y));
    }
    assert.ok(box.max.x <= WIDE.maxX + 0.005 && box.min.x >= WIDE.minX - 0.005, `x ${box.min.x} .. ${box.max.x}`);
    assert.ok(box.max.y <= WIDE.maxY + 0.005 && box.min.y >= WIDE.minY - 0.005, `y ${box.min.y} .. ${box.max.y}`);
    assert.equal(paperSafety(fish, [], fish.paper.center, fish.paper.scale) & 2, 0);
  }
});

test('a small overflow at the glass is eased out', () => {
  const sheetMaxX = (fish) => {
    let m = -Infinity;
    for (let j = 0; j <= 48; j++) m = Math.max(m, paperPoint(fish, j, 0.22).x, paperPoint(fish, j, -0.22).x);
    return m;
  };
  // Measure the sheet's reach in open water, then put its edge about 0.03 past the glass.
  const probe = makeFish({ at: [4.5, 4, 0], bounds: { ...WIDE, maxX: 50 } });
  fitPaper(probe, [], 1 / 60);
  const reach = sheetMaxX(probe) - probe.nodes[4].x;
  const fish = makeFish({ at: [WIDE.maxX + 0.03 - reach + 0.5, 4, 0] });
  fitPaper(fish, [], 1 / 60);
  assert.ok(fish.paper.nudge.x < -0.01, `reach ${reach} nudge ${fish.paper.nudge.x} max ${sheetMaxX(fish)}`);
  const maxX = () => {
    let m = -Infinity;
    for (let j = 0; j <= 48; j++) m = Math.max(m, paperPoint(fish, j, 0.22).x, paperPoint(fish, j, -0.22).x);
    return m;
  };
  assert.ok(maxX() <= WIDE.maxX + 0.005);
  // Creeping 0.02 further: less than the backstop's slack, so only the nudge brings it back.
  for (const n of fish.nodes) n.x += 0.02;
  const shownBefore = fish.paper.shownCenter.clone();
  fitPaper(fish, [], 1 / 60);
  // What is drawn trails the fitted place.
  const moved = fish.paper.shownCenter.clone().sub(shownBefore);
  const wanted = fish.paper.center.clone().sub(shownBefore);
  close(moved.x, wanted.x * (1 - Math.exp(-14 / 60)), 1e-9);
  const outside = () => paperSafety(fish, [], fish.paper.center, fish.paper.scale) & 2;
  assert.equal(outside(), 2, 'eased in, not snapped');
  for (let i = 0; i < 90; i++) fitPaper(fish, [], 1 / 60);
  assert.equal(outside(), 0);
  assert.ok(maxX() <= WIDE.maxX + 0.005, `settled inside (${maxX()})`);
});

test('the drawn snout points the way the sheet faces', () => {
  const camera = makeCamera();
  const right = cameraBasis(camera).right;
  for (const direction of [1, -1]) {
    const fish = makeFish({ camera });
    fish.paper.direction = direction;
    fitPaper(fish, [], 1 / 60);
    const snout = paperPoint(fish, 0, 0, new THREE.Vector3(), false).sub(fish.paper.shownCenter);
    close(snout.dot(right), direction * 0.5 * fish.paper.shownScale, 2e-3);
    const tail = paperPoint(fish, 48, 0, new THREE.Vector3(), false).sub(fish.paper.shownCenter);
    close(tail.dot(right), -direction * 0.5 * fish.paper.shownScale, 2e-3);
  }
});

test('beat and stroke settle on the role table', () => {
  const cases = [
    { archetype: 'schooling_mini', speed: 1, freq: 1.45, stroke: 0.045 + 0.055 / 2.2 },
    { archetype: 'schooling_mini', speed: 0.2, freq: 1.0, stroke: 0.045 + (0.055 * 0.2) / 2.2 },
    { archetype: 'hover_grace', speed: 3, freq: 1.85, stroke: 0.048 + 0.058 },
    { archetype: 'hover_grace', speed: 1, state: 'HOVER', freq: 1.65, stroke: 0.92 * 0.048 },
    { archetype: 'schooling_mini', speed: 1, escaping: true, freq: 2.2 * 1.35, stroke: 0.13 },
  ];
  for (const c of cases) {
    const fish = makeFish({ archetype: c.archetype, speed: c.speed });
    if (c.state) fish.state = c.state;
    for (let i = 0; i < 900; i++) {
      if (c.escaping) fish.escapeTimer = 0.3;
      updatePaper(fish, 1 / 60, []);
    }
    close(fish.paper.frequency, c.freq, 1e-4);
    close(fish.paper.stroke, c.stroke, 1e-4);
    for (const v of fish.paper.columns) assert.ok(Number.isFinite(v));
  }
});

test('an escape curls the sheet towards its side, a calm fish stays nearly flat', () => {
  for (const side of [1, -1]) {
    const fish = makeFish();
    fish.escapeSide = side;
    // Head bend at its peak: 18 % into the escape.
    fish.escapeTimer = 0.56 * 0.82;
    updatePaper(fish, 1 / 60, []);
    const mid = fish.paper.columns[2 * 24 + 1] / fish.length;
    assert.ok(side * mid > 0.22 && side * mid < 0.34, `side ${side}: ${mid}`);
  }
  const calm = makeFish();
  for (let i = 0; i < 120; i++) {
    updatePaper(calm, 1 / 60, []);
    assert.ok(Math.abs(calm.paper.columns[2 * 24 + 1]) < 0.06 * calm.length);
  }
});

test('pitch follows the climb within 12° and at most 30° per second', () => {
  const fish = makeFish();
  fish.velocity.set(0.1, 2, 0);
  updatePaper(fish, 0.1, []);
  close(fish.paper.pitch, ((30 * Math.PI) / 180) * 0.1, 1e-12);
  for (let i = 0; i < 300; i++) updatePaper(fish, 1 / 60, []);
  close(fish.paper.pitch, (12 * Math.PI) / 180, 1e-6);
});

test('a zero, negative or broken time step changes nothing', () => {
  for (const dt of [0, -0.02, NaN, Infinity]) {
    const fish = makeFish({ heading: [-1, 0.3, 0] });
    updatePaper(fish, 1 / 60, []);
    prepareTurn(fish, 1 / 60);
    fish.escapeTimer = 0.2;
    const before = snapshot(fish.paper);
    const uniforms = snapshot(fish.uniforms);
    assert.equal(prepareTurn(fish, dt), 1);
    updatePaper(fish, dt, []);
    assert.equal(snapshot(fish.paper), before, `dt ${dt}`);
    assert.equal(snapshot(fish.uniforms), uniforms);
  }
});

test('a sheet still easing back from the glass is judged where it is, not where its node is', () => {
  const fish = makeFish({ at: [5.3, 4, 0] });
  fitPaper(fish, [], 1 / 60);
  const pose = fish.paper;
  assert.ok(pose.nudge.x < -0.2, `pushed in from the glass (${pose.nudge.x})`);
  // Back in open water the sheet eases towards node 4, so for a while it
  // lies on the far side of it.
  for (const n of fish.nodes) n.x -= 2.5;
  const node = fish.nodes[4].x;
  const eased = node + pose.nudge.x * Math.exp(-12 / 60);
  let tail = Infinity;
  for (let j = 0; j <= 48; j++) tail = Math.min(tail, paperPoint(fish, j, 0, new THREE.Vector3(), true).x - pose.shownCenter.x);
  // A thin post through the eased sheet, beyond where the sheet at node 4 reaches.
  const x = eased + 0.8 * tail;
  assert.ok(x < node + tail, `${x} beyond the sheet at node 4 (${node + tail})`);
  const post = makeBox([x - 0.01, 0, -1], [x + 0.01, 8, 1]);
  const fits = pose.contactFits;
  fitPaper(fish, [post], 1 / 60);
  assert.equal(pose.contactFits, fits + 1, 'the post was met');
  assert.equal(paperSafety(fish, [post], pose.center, pose.scale) & 1, 0, 'and is cleared');
});
