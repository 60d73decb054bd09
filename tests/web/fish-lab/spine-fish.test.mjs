import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import * as THREE from 'three';

import { random } from '../../../web/art.js';
import { fishFragmentShader, fishFragmentUniformNames } from '../../../web/fish-lab/fish-fragment.js';
import { FISH_VARYINGS } from '../../../web/fish-lab/fish-varyings.js';
import { FISH_VERTEX_SHADER } from '../../../web/fish-lab/fish-vertex.js';
import { MOTION, SPECIES_PRESETS, ZONES, drawnPreset, mergedPreset } from '../../../web/fish-lab/fish-presets.js';
import { SpineFish, buildFlatFishGeometry, fishFlags, sizeHash, surfaceOnlyInk } from '../../../web/fish-lab/spine-fish.js';

const BOUNDS = { minX: -2.12, maxX: 2.12, minY: 0.98, maxY: 7.74, minZ: -2.12, maxZ: 2.12 };
const TAU = Math.PI * 2;

// The size hash as written: ((id + 997) × 2654435761 mod 2^32) / 2^32, in exact integers.
const hashOracle = (id) => Number(((BigInt(id) + 997n) * 2654435761n) % 4294967296n) / 4294967296;

function makeFish(extra = {}) {
  return new SpineFish({
    id: 1,
    preset: drawnPreset(true, 0.6),
    bounds: BOUNDS,
    rng: random(563),
    scale: 1,
    rarity: 'common',
    speciesId: 'doodle',
    rosterId: 'r1',
    zone: 'mid',
    schooling: true,
    drawn: true,
    texture: null,
    position: new THREE.Vector3(0, 4, 0),
    yaw: 0,
    hasCamera: true,
    ...extra,
  });
}

function inkTexture(extra = {}) {
  const index = new THREE.DataTexture(new Uint8Array(8 * 4 * 4), 8, 4);
  return { inkIndexTex: index, inkPaletteTex: new THREE.DataTexture(new Uint8Array(256 * 4 * 4), 256, 4), ...extra };
}

const segmentLengths = (fish) => fish.nodes.slice(1).map((n, i) => n.distanceTo(fish.nodes[i]));
const allFinite = (vs) => vs.every((v) => Number.isFinite(v.x) && Number.isFinite(v.y) && Number.isFinite(v.z));

describe('species tables', () => {
  test('archetype gait replaces the species gait, body stays', () => {
    const p = mergedPreset('betta', 'schooling_mini');
    assert.equal(p.length, 1.62);
    assert.equal(p.aspect, 826 / 1106);
    assert.deepEqual(p.stiffness, SPECIES_PRESETS.betta.stiffness);
    assert.equal(p.renderOrder, 16);
    assert.equal(p.cruiseSpeed, 1.05);
    assert.equal(p.waveNumber, 7.55);
    assert.deepEqual(p.hoverDuration, [0, 0]);
    assert.equal(mergedPreset('tetra', 'hover_grace').hoverChance, 0.22);
    assert.throws(() => mergedPreset('shark', 'hover_grace'), /Unknown fish preset: shark/);
  });

  test('merged presets are copies, the tables stay frozen', () => {
    const p = mergedPreset('tetra', 'hover_grace');
    p.stiffness[0] = 0;
    p.burstDuration[0] = 9;
    assert.equal(SPECIES_PRESETS.tetra.stiffness[0], 0.94);
    assert.equal(MOTION.hover_grace.burstDuration[0], 0.44);
    assert.ok(Object.isFrozen(SPECIES_PRESETS.tetra.stiffness));
    assert.ok(Object.isFrozen(ZONES.mid));
  });

  test('drawn preset: tetra when small, betta otherwise, drawn length, skin aspect, no sheen', () => {
    for (const [small, body] of [
      [true, 'tetra'],
      [false, 'betta'],
    ]) {
      const p = drawnPreset(small, 0.57);
      assert.equal(p.id, body);
      assert.equal(p.length, 1.42);
      assert.equal(p.aspect, 0.57);
      assert.equal(p.iridescence, 0);
      assert.equal(p.renderOrder, SPECIES_PRESETS[body].renderOrder);
    }
  });

  test('zones', () => {
    assert.deepEqual({ ...ZONES }, { top: [0.68, 0.88], mid: [0.36, 0.68], bottom: [0.1, 0.38] });
  });
});

describe('SpineFish size and identity', () => {
  test('two small drawn fish added one after the other differ in length', () => {
    const rng = random(563);
    const a = makeFish({ id: 1, rng });
    const b = makeFish({ id: 2, rng });
    assert.notEqual(a.length, b.length);
    for (const [fish, id] of [
      [a, 1],
      [b, 2],
    ]) {
      assert.ok(Math.abs(fish.length - 1.42 * (0.88 + 0.24 * hashOracle(id))) < 1e-12);
      assert.ok(fish.length >= 1.42 * 0.88 && fish.length <= 1.42 * 1.12);
      assert.equal(fish.segLength, fish.length / 8);
      assert.ok(Math.abs(fish.bodyHeight - fish.length * 0.6) < 1e-12);
    }
  });

  test('the size hash matches exact integer arithmetic for large ids', () => {
    for (const id of [0, 1, 2, 3, 1000, 123456, 2 ** 31 - 998]) assert.equal(sizeHash(id), hashOracle(id));
  });

  test('without a camera the preset length times the scale is kept', () => {
    const fish = makeFish({ hasCamera: false, scale: 1.5 });
    assert.ok(Math.abs(fish.length - 1.42 * 1.5) < 1e-12);
    assert.equal(fish.paper, null);
  });

  test('archetype and small flag', () => {
    const cases = [
      // [schooling, rarity, preset, archetype, small]
      [true, 'rare', drawnPreset(false, 0.7), 'schooling_mini', true],
      [false, 'common', drawnPreset(false, 0.7), 'hover_grace', true],
      [false, 'rare', drawnPreset(false, 0.7), 'hover_grace', false],
      [false, 'rare', { ...SPECIES_PRESETS.tetra }, 'hover_grace', true], // 0.54 long
    ];
    for (const [schooling, rarity, preset, archetype, small] of cases) {
      const fish = makeFish({ schooling, rarity, preset, hasCamera: false });
      assert.equal(fish.archetype, archetype);
      assert.equal(fish.small, small, `${archetype} ${rarity} ${preset.length}`);
      assert.equal(fish.preset.cruiseSpeed, MOTION[archetype].cruiseSpeed);
      assert.equal(fish.speed, MOTION[archetype].cruiseSpeed);
    }
  });

  test('random values are drawn in the fixed order', () => {
    const values = [0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8];
    let k = 0;
    const fish = makeFish({ rng: () => values[k++] });
    assert.ok(Math.abs(fish.swimPhase - 0.1 * TAU) < 1e-12);
    assert.ok(Math.abs(fish.tailPhase - 0.2 * TAU) < 1e-12);
    assert.ok(Math.abs(fish.nextStartle - (12 + 25 * 0.3)) < 1e-12);
    assert.ok(Math.abs(fish.stateTimer - 0.8) < 1e-12);
    assert.equal(fish.visualSeed, 0.5);
    assert.ok(Math.abs(fish.uniforms.uPhase.value - 0.6 * TAU) < 1e-12);
    assert.equal(fish.state, 'COAST');
    assert.equal(fish.thrust, 0.35);
    // Fish added in the same order start alike.
    const a = makeFish({ rng: random(563) });
    const b = makeFish({ rng: random(563) });
    assert.equal(a.swimPhase, b.swimPhase);
    assert.equal(a.stateTimer, b.stateTimer);
  });

  test('the spine starts laid straight back along the heading', () => {
    for (const yaw of [0, 0.7, Math.PI, -2.1]) {
      const start = new THREE.Vector3(0.3, 4.2, -0.5);
      const fish = makeFish({ yaw, position: start });
      const heading = new THREE.Vector3(Math.cos(yaw), 0, -Math.sin(yaw));
      assert.equal(fish.head, fish.nodes[0]);
      assert.equal(fish.nodes.length, 9);
      fish.nodes.forEach((n, i) => {
        const want = start.clone().addScaledVector(heading, -i * fish.segLength);
        assert.ok(n.distanceTo(want) < 1e-9, `yaw ${yaw} node ${i}`);
      });
      assert.ok(fish.forward.distanceTo(heading) < 1e-12);
      assert.ok(fish.velocity.distanceTo(heading.clone().multiplyScalar(fish.speed)) < 1e-12);
    }
  });

  test('resetSpineAt keeps the old heading for a zero or broken direction', () => {
    const fish = makeFish({ yaw: 0.5 });
    const before = fish.forward.clone();
    for (const dir of [new THREE.Vector3(), new THREE.Vector3(NaN, 0, 1), null]) {
      fish.resetSpineAt(new THREE.Vector3(1, 3, 0), dir);
      assert.ok(fish.forward.distanceTo(before) < 1e-12);
      assert.ok(allFinite(fish.nodes));
    }
    fish.resetSpineAt(new THREE.Vector3(NaN, 1, 1), new THREE.Vector3(0, 0, -2));
    assert.ok(allFinite(fish.nodes));
    assert.ok(Math.abs(fish.yaw - Math.PI / 2) < 1e-12);
  });
});

describe('sheet geometry', () => {
  test('vertex and triangle counts with and without the ink margin', () => {
    const cases = [
      [false, 49 * 17, 48 * 16 * 2],
      [true, 51 * 19, 50 * 18 * 2],
    ];
    for (const [margin, vertices, triangles] of cases) {
      const g = buildFlatFishGeometry({ length: 2, aspect: 0.5 }, [0, 0, 1, 1], margin);
      assert.equal(g.attributes.position.count, vertices);
      assert.equal(g.attributes.uv.count, vertices);
      assert.equal(g.attributes.aSkin.count, vertices);
      assert.equal(g.index.count / 3, triangles);
      for (const i of g.index.array) assert.ok(i < vertices);
    }
  });

  test('snout at the texture right edge, tail tip at the left; uv follows the bounds', () => {
    const g = buildFlatFishGeometry({ length: 2, aspect: 0.5 }, [0.1, 0.2, 0.9, 0.6]);
    const pos = g.attributes.position;
    const uv = g.attributes.uv;
    const skin = g.attributes.aSkin;
    const last = pos.count - 1; // ix 48, iy 16
    assert.deepEqual([pos.getX(0), pos.getY(0)], [-1, -0.5]);
    assert.deepEqual([pos.getX(last), pos.getY(last)], [1, 0.5]);
    assert.ok(Math.abs(uv.getX(0) - 0.1) < 1e-6 && Math.abs(uv.getY(0) - 0.2) < 1e-6);
    assert.ok(Math.abs(uv.getX(last) - 0.9) < 1e-6 && Math.abs(uv.getY(last) - 0.6) < 1e-6);
    assert.equal(skin.getX(0), 1); // tail tip
    assert.equal(skin.getX(last), 0); // snout
    assert.equal(skin.getY(last), pos.getY(last));
  });

  test('the margin ring reaches one cell past every edge', () => {
    const g = buildFlatFishGeometry({ length: 4.8, aspect: 0.5 }, [0, 0, 1, 1], true);
    const skin = g.attributes.aSkin;
    const uv = g.attributes.uv;
    let minT = Infinity;
    let maxT = -Infinity;
    let minV = Infinity;
    for (let i = 0; i < skin.count; i++) {
      minT = Math.min(minT, skin.getX(i));
      maxT = Math.max(maxT, skin.getX(i));
      minV = Math.min(minV, uv.getY(i));
    }
    assert.ok(Math.abs(minT + 1 / 48) < 1e-6);
    assert.ok(Math.abs(maxT - (1 + 1 / 48)) < 1e-6);
    assert.ok(Math.abs(minV + 1 / 16) < 1e-6);
  });

  test('drawn fish get the margin only with ink', () => {
    assert.equal(makeFish().geometry.attributes.position.count, 49 * 17);
    assert.equal(makeFish({ texture: inkTexture() }).geometry.attributes.position.count, 51 * 19);
  });
});

describe('spine solver', () => {
  const states = [
    { name: 'cruise', speed: 1.05, turnRate: 0.4, thrust: 0.35 },
    { name: 'zero speed hard turn', speed: 0, turnRate: 3, thrust: 1.46 },
    { name: 'banked climb', speed: 2, turnRate: -2, thrust: 0.2, pitch: 0.4, bank: 0.3 },
    { name: 'NaN speed and thrust', speed: NaN, turnRate: NaN, thrust: NaN },
    { name: 'NaN yaw and phase', yaw: NaN, pitch: Infinity, tailPhase: NaN, bank: NaN },
  ];

  test('keeps segment lengths and stays finite', () => {
    for (const s of states) {
      const fish = makeFish({ hasCamera: false, yaw: 0.3 });
      Object.assign(fish, { tailPhase: 1.3 }, s);
      delete fish.name;
      fish.solveSpineIK();
      assert.ok(allFinite(fish.nodes), s.name);
      assert.ok(allFinite(fish.ups), s.name);
      for (const len of segmentLengths(fish)) assert.ok(Math.abs(len - fish.segLength) < 1e-9, s.name);
      for (const up of fish.ups) assert.ok(Math.abs(up.length() - 1) < 1e-9, s.name);
    }
  });

  test('a broken head is brought back to a finite place', () => {
    const fish = makeFish({ hasCamera: false });
    fish.head.set(NaN, 1, 2);
    fish.solveSpineIK();
    assert.ok(allFinite(fish.nodes));
  });

  test('the body trails behind the head and bends with the turn', () => {
    const fish = makeFish({ hasCamera: false, yaw: 0 });
    Object.assign(fish, { speed: 1, turnRate: 0, thrust: 0.35, tailPhase: 0 });
    fish.solveSpineIK();
    assert.ok(fish.nodes[8].x < fish.nodes[0].x - 0.8 * fish.length);
    const straightTail = fish.nodes[8].z;
    fish.turnRate = 2;
    fish.solveSpineIK();
    // A positive turn rate pulls the later segments' yaw back, so the tail swings to -z.
    assert.notEqual(fish.nodes[8].z, straightTail);
    assert.ok(fish.nodes[8].z < straightTail);
  });

  test('bank 0 and level pitch keep the world up', () => {
    const fish = makeFish({ hasCamera: false });
    Object.assign(fish, { bank: 0, pitch: 0 });
    fish.solveSpineIK();
    for (const up of fish.ups) assert.ok(Math.abs(up.y - 1) < 0.05);
  });
});

describe('inks and program variants', () => {
  test('surface-only inks lose their anchors and cannot be the awakening ink', () => {
    const anchors = { t1_pearl_aqua: [[0.5, 0.5]], t3_starlight_gold: [[0.2, 0.2]], t6_ice: [[0.4, 0.4]], eyes: [[0.8, 0.3]] };
    const stats = {
      totalPixels: 100,
      byInk: { t3_starlight_gold: { pixels: 70, ratio: 0.7, level: 'awakening', boost: 1 } },
      awakeningInkId: 't3_starlight_gold',
    };
    const { anchors: kept, stats: keptStats } = surfaceOnlyInk(anchors, stats);
    assert.deepEqual(Object.keys(kept).sort(), ['eyes', 't6_ice']);
    assert.equal(keptStats.awakeningInkId, null);
    assert.deepEqual(keptStats.byInk.t3_starlight_gold, stats.byInk.t3_starlight_gold);
    assert.equal(stats.awakeningInkId, 't3_starlight_gold', 'the skin record is not changed');
    assert.equal(surfaceOnlyInk(anchors, { ...stats, awakeningInkId: 't6_ice' }).stats.awakeningInkId, 't6_ice');
    // The fish takes them from its options or its skin.
    const fish = makeFish({ texture: inkTexture({ anchors, inkStats: stats }) });
    assert.deepEqual(Object.keys(fish.inkAnchors).sort(), ['eyes', 't6_ice']);
    assert.equal(fish.inkStats.awakeningInkId, null);
  });

  const inkWater = Object.freeze({
    uT1Caustics: { value: null },
    uT1Flow: { value: 0 },
    uT1TankLevel: { value: 7.96 },
    uT1TankScale: { value: 1 },
    uT1Led: { value: 1 },
    uT1LightDir: { value: new THREE.Vector3(0, 1, 0) },
  });

  test('defines by flags', () => {
    const legacy = { fx: new THREE.Texture(), fx2: new THREE.Texture() };
    const cases = [
      // [options, defines]
      [{}, ['PAPER_CAMERA']],
      [{ hasCamera: false }, []],
      [{ inkWater }, ['PAPER_CAMERA']], // no ink: the tank water is not wired
      [{ texture: inkTexture() }, ['PAPER_CAMERA', 'DRAW_INK']],
      [{ texture: inkTexture(), inkWater }, ['PAPER_CAMERA', 'DRAW_INK', 'T1_TANK_WATER']],
      [{ texture: inkTexture(), legacyLayers: legacy }, ['PAPER_CAMERA', 'DRAW_INK', 'DRAW_LEGACY_OVERLAP']],
      [{ legacyLayers: legacy }, ['PAPER_CAMERA', 'DRAW_FX']],
    ];
    for (const [options, defines] of cases) {
      const fish = makeFish(options);
      assert.deepEqual(Object.keys(fish.material.defines).sort(), defines.slice().sort(), JSON.stringify(Object.keys(options)));
    }
  });

  test('every variant carries the uniforms its fragment program reads, and the varyings match', () => {
    const legacy = { fx: new THREE.Texture(), fx2: new THREE.Texture() };
    const declared = (src) => new Map([...src.matchAll(/^varying\s+(\w+)\s+(\w+);/gm)].map((m) => [m[2], m[1]]));
    const vertexVaryings = declared(FISH_VERTEX_SHADER);
    for (const options of [
      {},
      { hasCamera: false },
      { texture: inkTexture(), inkWater },
      { texture: inkTexture(), legacyLayers: legacy },
      { legacyLayers: legacy },
    ]) {
      const fish = makeFish(options);
      for (const name of fishFragmentUniformNames(fish.flags)) assert.ok(name in fish.uniforms, `${name} for ${JSON.stringify(fish.flags)}`);
      for (const [name, type] of declared(fishFragmentShader(fish.flags))) assert.equal(vertexVaryings.get(name), type, name);
    }
  });

  test('both paths of the vertex program write every varying the fragment program may read', () => {
    const [common, paths] = FISH_VERTEX_SHADER.split('\n#ifdef PAPER_CAMERA\n');
    const outerElse = paths.lastIndexOf('\n#else\n');
    const [sheet, spine] = [paths.slice(0, outerElse), paths.slice(outerElse)];
    for (const [path, body] of [
      ['sheet', sheet],
      ['spine', spine],
    ]) {
      for (const { name } of FISH_VARYINGS) assert.match(common + body, new RegExp(`\\b${name}(\\.\\w+)?\\s*=[^=]`), `${name} on the ${path} path`);
    }
  });

  test('a drawing without ink gets no ink uniforms', () => {
    const u = makeFish().uniforms;
    for (const name of ['uInkIndexTex', 'uInkPaletteTex', 'uSoulHDR', 'uDrawNight', 'uT1Caustics', 'uDrawFX']) assert.ok(!(name in u), name);
    assert.equal(fishFlags({ ink: false, inkWater, legacy: null }).tankWater, false);
  });

  test('uniforms share the spine, the heading, the tank water and the brightness', () => {
    const brightness = { value: 0.65 };
    const fish = makeFish({ texture: inkTexture(), inkWater, fxBrightness: brightness });
    const u = fish.uniforms;
    assert.equal(fish.material.uniforms, u);
    assert.equal(u.uSpinePos.value, fish.nodes);
    assert.equal(u.uSpineUp.value, fish.ups);
    assert.equal(u.uDrawHeading.value, fish.forward);
    assert.equal(u.uFxBrightness, brightness);
    for (const key of Object.keys(inkWater)) assert.equal(u[key], inkWater[key], key);
    assert.equal(u.uDrawPhase.value, u.uPhase.value);
    assert.deepEqual(u.uInkTexel.value.toArray(), [1 / 8, 1 / 4]);
    assert.equal(u.uEffect.value, 0);
    assert.equal(u.uIridescence.value, 0);
    assert.equal(u.uBodyLen.value, fish.length);
    assert.deepEqual(u.uWaterHue.value.toArray(), [0.09, 0.3, 0.42]);
    assert.deepEqual(u.uLightColor.value.toArray(), [1.06, 1.08, 1.05]);
    const l = new THREE.Vector3(-0.25, 0.92, 0.28).normalize();
    assert.ok(u.uLightDir.value.distanceTo(l) < 1e-12);
    assert.equal(u.uPaperColumns.value.length, 98);
    assert.ok(Math.abs(u.uPaperColumns.value[0] - fish.length / 2) < 1e-6);
  });

  test('material: both faces, transparent, depth write; mesh draw order', () => {
    const fish = makeFish();
    assert.equal(fish.material.side, THREE.DoubleSide);
    assert.equal(fish.material.transparent, true);
    assert.equal(fish.material.depthWrite, true);
    assert.equal(fish.mesh.renderOrder, 12);
    assert.equal(makeFish({ preset: drawnPreset(false, 0.7) }).mesh.renderOrder, 16);
  });

  test('dispose frees geometry and material and leaves the scene', () => {
    const fish = makeFish();
    const group = new THREE.Group();
    group.add(fish.mesh);
    const freed = [];
    fish.geometry.addEventListener('dispose', () => freed.push('geometry'));
    fish.material.addEventListener('dispose', () => freed.push('material'));
    fish.dispose();
    assert.deepEqual(freed.sort(), ['geometry', 'material']);
    assert.equal(group.children.length, 0);
  });
});

// Offline compile and link of every program variant, with the prefixes three
// adds on WebGL 2; runs only where the reference GLSL compiler is installed.
const hasGlslang = spawnSync('glslangValidator', ['--version']).status === 0;

describe('program variants compile', () => {
  test('vertex and fragment programs link for every flag set', { skip: !hasGlslang && 'glslangValidator not installed' }, () => {
    const builtins =
      'precision highp float;\nprecision highp int;\nprecision highp sampler2D;\nuniform mat4 modelMatrix;\nuniform mat4 modelViewMatrix;\n' +
      'uniform mat4 projectionMatrix;\nuniform mat4 viewMatrix;\nuniform mat3 normalMatrix;\nuniform vec3 cameraPosition;\nuniform bool isOrthographic;\n';
    const legacy = { fx: new THREE.Texture(), fx2: new THREE.Texture() };
    const water = {
      uT1Caustics: { value: null },
      uT1Flow: { value: 0 },
      uT1TankLevel: { value: 1 },
      uT1TankScale: { value: new THREE.Vector3(1, 1, 1) },
      uT1Led: { value: 1 },
      uT1LightDir: { value: new THREE.Vector3(0, 1, 0) },
    };
    const dir = mkdtempSync(join(tmpdir(), 'fish-glsl-'));
    try {
      for (const hasCamera of [true, false]) {
        for (const options of [
          {},
          { texture: inkTexture(), inkWater: water },
          { texture: inkTexture(), inkWater: water, legacyLayers: legacy },
          { legacyLayers: legacy },
        ]) {
          const fish = makeFish({ hasCamera, ...options });
          const defines = Object.keys(fish.material.defines)
            .map((d) => `#define ${d}\n`)
            .join('');
          const vert = join(dir, 'fish.vert');
          const frag = join(dir, 'fish.frag');
          writeFileSync(
            vert,
            `#version 300 es\n#define attribute in\n#define varying out\n${defines}${builtins}in vec3 position;\nin vec3 normal;\nin vec2 uv;\n${fish.material.vertexShader}`,
          );
          writeFileSync(
            frag,
            `#version 300 es\n#define varying in\nlayout(location = 0) out highp vec4 pc_fragColor;\n#define gl_FragColor pc_fragColor\n#define texture2D texture\n${defines}${builtins}${fish.material.fragmentShader}`,
          );
          try {
            execFileSync('glslangValidator', ['-l', vert, frag], { stdio: 'pipe' });
          } catch (error) {
            assert.fail(`${defines.replace(/\n/g, ' ')}: ${error.stdout}`);
          }
        }
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
