// The procedural decor: every kind built from three's primitives, seeded
// so a kind always looks the same, standing on y = 0 of its group. These
// are also the fall-backs of the scanned kinds when their models fail.
import * as THREE from 'three';
import { mergeGeometries, mergeVertices } from 'three/addons/utils/BufferGeometryUtils.js';
import { noise, random } from '../art.js';
import { glowSprite } from './effects.js';
import { BASE, TIERS } from '../aquarium/tiers.js';

const GOLDEN = Math.PI * (3 - Math.sqrt(5));

// A built object body: { group, sway: meshes that bend, emitters, glow,
// pulses: [{ material, base, pulse(t) }] }.
function body() {
  return { group: new THREE.Group(), sway: [], emitters: [], glow: null, glowPulse: null, pulses: [] };
}

function solidMesh(geometry, material) {
  const mesh = new THREE.Mesh(geometry, material);
  mesh.castShadow = true;
  mesh.receiveShadow = true;
  return mesh;
}

// Foliage that bends and never counts as solid.
function softMesh(geometry, material) {
  const mesh = new THREE.Mesh(geometry, material);
  mesh.userData.softFoliage = true;
  mesh.userData.flexible = true;
  mesh.receiveShadow = true;
  return mesh;
}

// A noise-displaced ball of the given full size, bottom on y = 0.
function rockGeometry(seed, sx, sy, sz, ridge = 0.18, detail = 3) {
  const g = mergeVertices(new THREE.IcosahedronGeometry(1, detail).deleteAttribute('normal').deleteAttribute('uv'));
  const next = random(seed);
  const ox = next() * 50;
  const oz = next() * 50;
  const p = g.attributes.position;
  for (let i = 0; i < p.count; i++) {
    const x = p.getX(i);
    const y = p.getY(i);
    const z = p.getZ(i);
    const n = noise(2.1 * x + ox + 0.5 * z, 2.1 * y + 3) * 0.7 + noise(5 * z + oz, 5 * y + 1.3 * x) * 0.3;
    const layer = 0.04 * Math.sin(16 * y + 3 * n);
    const r = 1 - ridge + 2 * ridge * n + layer;
    p.setXYZ(i, x * r * sx * 0.5, Math.max(-0.8, y * r) * sy * 0.5, z * r * sz * 0.5);
  }
  g.computeBoundingBox();
  g.translate(0, -g.boundingBox.min.y, 0);
  g.computeVertexNormals();
  return g;
}

// A tube along points, tapering from r0 to r1.
function branchGeometry(points, r0, r1, radial = 7) {
  const curve = new THREE.CatmullRomCurve3(points.map((p) => new THREE.Vector3(...p)));
  const segments = Math.max(8, points.length * 6);
  const g = new THREE.TubeGeometry(curve, segments, 1, radial, false);
  const p = g.attributes.position;
  // Taper each ring towards the tip around its curve point.
  for (let s = 0; s <= segments; s++) {
    const t = s / segments;
    const c = curve.getPointAt(t);
    const r = r0 + (r1 - r0) * t;
    for (let k = 0; k <= radial; k++) {
      const i = s * (radial + 1) + k;
      p.setXYZ(i, c.x + (p.getX(i) - c.x) * r, c.y + (p.getY(i) - c.y) * r, c.z + (p.getZ(i) - c.z) * r);
    }
  }
  g.computeVertexNormals();
  return g;
}

function seiryuRock(m) {
  const b = body();
  const sizes = [
    [0.54, 0.62, 0.44, -0.08, -0.04],
    [0.3, 0.28, 0.26, 0.3, 0.12],
    [0.24, 0.22, 0.24, -0.26, 0.22],
  ];
  sizes.forEach(([sx, sy, sz, x, z], i) => {
    const mesh = solidMesh(rockGeometry(311 + i, sx, sy, sz, 0.2), m.get(i === 0 ? 'rock' : 'rock-dark'));
    mesh.position.set(x, 0, z);
    mesh.rotation.y = 0.9 * i;
    b.group.add(mesh);
  });
  return b;
}

function vallisneria(m) {
  const b = body();
  const next = random(3601);
  const blades = [];
  for (let i = 0; i < 36; i++) {
    const w = 0.085 + 0.055 * next();
    const h = 0.95 + 1.65 * next();
    const g = new THREE.PlaneGeometry(w, h, 1, 8);
    g.translate(0, h / 2, 0);
    const p = g.attributes.position;
    const bend = 0.12 + 0.2 * next();
    for (let k = 0; k < p.count; k++) {
      const v = p.getY(k) / h;
      p.setX(k, p.getX(k) * (1 - 0.6 * v));
      p.setZ(k, bend * v * v * h * 0.3);
    }
    const r = 0.36 * Math.sqrt((i + 0.5) / 36);
    g.rotateY(GOLDEN * i * 7.1);
    g.translate(r * Math.cos(GOLDEN * i), 0, r * Math.sin(GOLDEN * i));
    blades.push(g);
  }
  const g = mergeGeometries(blades);
  g.computeVertexNormals();
  const mesh = softMesh(g, m.get('blade', { foliage: true, side: THREE.DoubleSide, sway: { base: 0, height: 2.6, strength: 0.06 } }));
  b.group.add(mesh);
  b.sway.push(mesh);
  return b;
}

function riverPebbles(m) {
  const b = body();
  const next = random(4409);
  for (let i = 0; i < 11; i++) {
    const r = 0.4 * Math.sqrt((i + 0.4) / 11);
    const size = 0.2 - 0.008 * i + 0.04 * next();
    const g = rockGeometry(440 + i, size, size * (0.5 + 0.2 * next()), size * (0.75 + 0.2 * next()), 0.06, 2);
    const mesh = solidMesh(g, m.get(`pebble-${i % 4}`));
    mesh.position.set(r * Math.cos(GOLDEN * i), 0, r * Math.sin(GOLDEN * i));
    mesh.rotation.y = 2 * Math.PI * next();
    b.group.add(mesh);
  }
  return b;
}

function mossBall(m) {
  const b = body();
  const ball = solidMesh(rockGeometry(5101, 0.38, 0.32, 0.36, 0.08), m.get('moss'));
  b.group.add(ball);
  const next = random(5102);
  const tufts = [];
  for (let i = 0; i < 44; i++) {
    const y = 1 - (2 * (i + 0.5)) / 44;
    const ring = Math.sqrt(Math.max(0, 1 - y * y));
    const a = GOLDEN * i;
    const dir = new THREE.Vector3(ring * Math.cos(a), Math.max(y, -0.3), ring * Math.sin(a)).normalize();
    const g = new THREE.ConeGeometry(0.035 + 0.015 * next(), 0.07 + 0.04 * next(), 5);
    g.translate(0, 0.03, 0);
    g.applyQuaternion(new THREE.Quaternion().setFromUnitVectors(new THREE.Vector3(0, 1, 0), dir));
    g.translate(dir.x * 0.18, 0.16 + dir.y * 0.15, dir.z * 0.17);
    tufts.push(g.deleteAttribute('uv'));
  }
  b.group.add(solidMesh(mergeGeometries(tufts.map((g) => g.toNonIndexed())), m.get('moss')));
  return b;
}

function driftwood(m) {
  const b = body();
  const next = random(6201);
  for (let i = 0; i < 7; i++) {
    const a = (2 * Math.PI * i) / 7 + 0.4 * next();
    const top = 1.2 + 0.94 * (i === 0 ? 1 : next());
    const pts = [];
    for (let s = 0; s <= 5; s++) {
      const t = s / 5;
      const twist = a + 1.4 * t;
      const out = 0.12 + 0.45 * t * t + 0.05 * Math.sin(5 * t + i);
      pts.push([out * Math.cos(twist), top * t, out * Math.sin(twist)]);
    }
    b.group.add(solidMesh(branchGeometry(pts, 0.085 - 0.004 * i, 0.02), m.get('bark')));
  }
  return b;
}

function redRotala(m) {
  const b = body();
  const next = random(7301);
  const stems = [];
  const leaves = { 'leaf-olive': [], 'leaf-red': [], 'leaf-blush': [] };
  for (let i = 0; i < 18; i++) {
    const r = 0.26 * Math.sqrt((i + 0.5) / 18);
    const x = r * Math.cos(GOLDEN * i);
    const z = r * Math.sin(GOLDEN * i);
    const h = 1.07 + 1.29 * next();
    const lean = 0.08 * (next() - 0.5);
    const stem = new THREE.CylinderGeometry(0.007, 0.012, h, 5, 1);
    stem.translate(0, h / 2, 0);
    stem.rotateZ(lean);
    stem.translate(x, 0, z);
    stems.push(stem.deleteAttribute('uv'));
    for (let y = 0.18; y < h; y += 0.13) {
      const t = y / h;
      const key = t < 0.45 ? 'leaf-olive' : t < 0.8 ? 'leaf-red' : 'leaf-blush';
      for (const side of [1, -1]) {
        const leaf = new THREE.PlaneGeometry(0.16 * (1 - 0.4 * t), 0.05);
        leaf.translate((side * 0.16 * (1 - 0.4 * t)) / 2, 0, 0);
        leaf.rotateX(-0.5);
        leaf.rotateY(2.3 * y * 7 + i);
        leaf.translate(x - Math.sin(lean) * y, y, z);
        leaves[key].push(leaf.deleteAttribute('uv'));
      }
    }
  }
  const sway = { base: -0.03, height: 2.35, strength: 0.049 };
  const stemMesh = softMesh(mergeGeometries(stems.map((g) => g.toNonIndexed())), m.get('stem', { foliage: true, sway }));
  b.group.add(stemMesh);
  b.sway.push(stemMesh);
  for (const [key, list] of Object.entries(leaves)) {
    const mesh = softMesh(mergeGeometries(list.map((g) => g.toNonIndexed())), m.get(key, { foliage: true, side: THREE.DoubleSide, sway }));
    b.group.add(mesh);
    b.sway.push(mesh);
  }
  for (const [k, anchor] of [
    [0, [0.06, 0.9, 0.05]],
    [1, [-0.1, 1.35, -0.04]],
    [2, [0.12, 1.7, -0.08]],
  ]) {
    b.emitters.push({ anchor, period: 13.7 + 1.9 * k, count: 3, size: 0.014, speed: 0.5 });
  }
  return b;
}

function glassDiffuser(m) {
  const b = body();
  const cup = [];
  for (let i = 0; i <= 8; i++) {
    const t = i / 8;
    cup.push(new THREE.Vector2(0.05 + 0.22 * Math.sin((t * Math.PI) / 2), 0.02 + 0.22 * t));
  }
  b.group.add(solidMesh(new THREE.LatheGeometry(cup, 28), m.get('glass')));
  const disc = solidMesh(new THREE.CylinderGeometry(0.2, 0.2, 0.025, 28), m.get('ceramic'));
  disc.position.y = 0.2;
  b.group.add(disc);
  b.group.add(solidMesh(new THREE.CylinderGeometry(0.06, 0.08, 0.04, 16), m.get('glass')));
  const pipe = branchGeometry(
    [
      [0.05, 0.04, 0],
      [0.22, 0.06, 0.05],
      [0.34, 0.14, 0.06],
      [0.38, 0.5, 0.02],
    ],
    0.014,
    0.012,
    6,
  );
  b.group.add(solidMesh(pipe, m.get('glass')));
  b.emitters.push({ anchor: [0, 0.22, 0], period: 9.2, count: 104, size: 0.006, speed: 0.85, spread: 0.16 });
  return b;
}

function coralBranch(m) {
  const b = body();
  const next = random(8101);
  for (let i = 0; i < 8; i++) {
    const a = (2 * Math.PI * i) / 8 + 0.3 * next();
    const h = 0.55 + 0.88 * (i === 0 ? 1 : next());
    const lean = 0.12 + 0.25 * next();
    const pts = [
      [0.04 * Math.cos(a), 0, 0.04 * Math.sin(a)],
      [lean * 0.4 * Math.cos(a), h * 0.45, lean * 0.4 * Math.sin(a)],
      [lean * Math.cos(a), h, lean * Math.sin(a)],
    ];
    const key = i % 2 ? 'coral-pink' : 'coral-amber';
    b.group.add(solidMesh(branchGeometry(pts, 0.05, 0.022, 6), m.get(key)));
    const fork = pts[1];
    const b2 = a + 0.9;
    b.group.add(solidMesh(branchGeometry([fork, [fork[0] + 0.2 * Math.cos(b2), fork[1] + 0.3 * h, fork[2] + 0.2 * Math.sin(b2)]], 0.03, 0.015, 5), m.get(key)));
  }
  return b;
}

function stoneLantern(m) {
  const b = body();
  const stone = m.get('lantern-stone');
  const stack = [
    [new THREE.CylinderGeometry(0.3, 0.36, 0.16, 6), 0.08],
    [new THREE.CylinderGeometry(0.09, 0.12, 0.62, 8), 0.47],
    [new THREE.CylinderGeometry(0.26, 0.2, 0.1, 6), 0.83],
    [new THREE.BoxGeometry(0.34, 0.32, 0.34), 1.04],
    [new THREE.ConeGeometry(0.42, 0.36, 6), 1.38],
    [new THREE.SphereGeometry(0.07, 10, 8), 1.63],
    [new THREE.ConeGeometry(0.05, 0.16, 8), 1.76],
  ];
  for (const [g, y] of stack) {
    const mesh = solidMesh(g, stone);
    mesh.position.y = y;
    b.group.add(mesh);
  }
  const window = solidMesh(new THREE.BoxGeometry(0.36, 0.18, 0.2), m.get('window'));
  window.position.y = 1.04;
  b.group.add(window);
  b.glow = glowSprite(0xffa94b, 0.7, 0.55);
  b.glow.position.set(0, 1.04, 0);
  b.pulses.push({ material: window.material, pulse: (t) => 1 + 0.08 * Math.sin(2.6 * t) + 0.04 * Math.sin(7.1 * t) });
  return b;
}

function glowCrystal(m) {
  const b = body();
  b.group.add(solidMesh(rockGeometry(9101, 0.56, 0.24, 0.48, 0.16), m.get('rock-dark')));
  const next = random(9102);
  const crystal = m.get('crystal');
  for (let i = 0; i < 7; i++) {
    const h = i === 0 ? 1.2 : 0.45 + 0.65 * next();
    const r = 0.05 + 0.035 * next();
    const shaft = new THREE.CylinderGeometry(r, r * 1.1, h, 6);
    shaft.translate(0, h / 2, 0);
    const tip = new THREE.ConeGeometry(r, r * 2.4, 6);
    tip.translate(0, h + r * 1.2, 0);
    const g = mergeGeometries([shaft.toNonIndexed(), tip.toNonIndexed()]);
    g.rotateZ(0.45 * (next() - 0.5));
    g.rotateX(0.45 * (next() - 0.5));
    const a = GOLDEN * i;
    g.translate(0.12 * Math.cos(a) * (i ? 1 : 0), 0.12, 0.1 * Math.sin(a) * (i ? 1 : 0));
    b.group.add(solidMesh(g, crystal));
  }
  b.glow = glowSprite(0x8f7dff, 1.0, 0.45);
  b.glow.position.set(0, 0.7, 0);
  b.pulses.push({ material: crystal, pulse: (t) => 1 + 0.25 * Math.sin(1.7 * t) });
  return b;
}

function valve(upper) {
  const g = new THREE.SphereGeometry(0.4, 32, 10, 0, Math.PI * 2, 0, Math.PI / 2);
  const p = g.attributes.position;
  for (let i = 0; i < p.count; i++) {
    const x = p.getX(i);
    const y = p.getY(i);
    const z = p.getZ(i);
    const rib = 1 + 0.045 * Math.cos(14 * Math.atan2(z, x));
    p.setXYZ(i, x * rib, y * 0.32 * (upper ? 1 : -1), z * rib * 0.85);
  }
  g.computeVertexNormals();
  return g;
}

function pearlClam(m) {
  const b = body();
  const shell = m.get('shell');
  const lower = solidMesh(valve(false), shell);
  lower.material = m.get('shell', { side: THREE.DoubleSide });
  lower.position.y = 0.13;
  b.group.add(lower);
  const upper = solidMesh(valve(true), m.get('shell', { side: THREE.DoubleSide }));
  upper.position.set(0, 0.13, -0.3);
  upper.geometry.translate(0, 0, 0.3);
  upper.rotation.x = -0.55;
  b.group.add(upper);
  const pearl = solidMesh(new THREE.SphereGeometry(0.09, 20, 14), m.get('pearl'));
  pearl.position.set(0, 0.2, 0.05);
  b.group.add(pearl);
  b.glow = glowSprite(0xffdc8a, 0.6, 0.5);
  b.glow.position.copy(pearl.position);
  b.glowPulse = (t) => 1 + 0.23 * Math.sin(2.2 * t);
  b.pulses.push({ material: pearl.material, pulse: (t) => 1 + 0.23 * Math.sin(2.2 * t) });
  b.emitters.push({ anchor: [0, 0.26, 0.02], period: 3.8, count: 5, size: 0.03, speed: 0.6, cycles: 2, window: BASE.width / TIERS.large.width });
  return b;
}

function catJade(m) {
  const b = body();
  const jade = m.get('jade');
  const base = solidMesh(new THREE.CylinderGeometry(0.34, 0.38, 0.14, 28), m.get('gold'));
  base.position.y = 0.07;
  b.group.add(base);
  const parts = [
    [new THREE.SphereGeometry(1, 24, 16), [0.27, 0.3, 0.24], [0, 0.42, 0]],
    [new THREE.SphereGeometry(1, 24, 16), [0.22, 0.2, 0.2], [0, 0.86, 0.02]],
    [new THREE.ConeGeometry(0.07, 0.14, 8), [1, 1, 1], [-0.12, 1.06, 0]],
    [new THREE.ConeGeometry(0.07, 0.14, 8), [1, 1, 1], [0.12, 1.06, 0]],
    [new THREE.CapsuleGeometry(0.055, 0.22, 4, 10), [1, 1, 1], [0.22, 0.82, 0.08]],
    [new THREE.SphereGeometry(0.06, 12, 10), [1, 1, 1], [-0.14, 0.36, 0.2]],
  ];
  for (const [g, s, p] of parts) {
    const mesh = solidMesh(g, jade);
    mesh.scale.set(...s);
    mesh.position.set(...p);
    b.group.add(mesh);
  }
  return b;
}

const BUILDERS = Object.freeze({
  seiryu_rock_s: seiryuRock,
  vallisneria_tuft: vallisneria,
  river_pebbles: riverPebbles,
  moss_ball: mossBall,
  azalea_driftwood: driftwood,
  red_rotala: redRotala,
  glass_diffuser: glassDiffuser,
  coral_branch: coralBranch,
  stone_lantern: stoneLantern,
  glow_crystal: glowCrystal,
  pearl_clam: pearlClam,
  cat_jade_statue: catJade,
});

export const PROCEDURAL_KINDS = Object.freeze(Object.keys(BUILDERS));

// m: the scene's materials. An unknown kind builds nothing.
export function buildProcedural(kind, m) {
  const build = BUILDERS[kind];
  return build ? build(m) : body();
}

// The four bark branches the scanned root gets: they rise from the top of
// its crossing and keep clear of the arch and the swim corridor along x.
export function barkBranches(m) {
  const out = [];
  const bark = m.get('bark');
  for (const [a, top, out0] of [
    [0.5, 2.05, 0.5],
    [2.2, 1.8, 0.45],
    [3.6, 1.95, 0.4],
    [5.1, 1.7, 0.5],
  ]) {
    const pts = [];
    for (let s = 0; s <= 4; s++) {
      const t = s / 4;
      const r = 0.05 + out0 * t;
      pts.push([r * Math.cos(a + 0.6 * t), 1.02 + (top - 1.02) * t, 0.6 * r * Math.sin(a + 0.6 * t)]);
    }
    out.push(solidMesh(branchGeometry(pts, 0.045, 0.012, 6), bark));
  }
  return out;
}
