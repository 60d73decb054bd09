import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as THREE from 'three';

import { SIM, createDropQueue, createWaterSim, dropUV } from '../../web/water-sim.js';
import { DEPTH, HEIGHT, LEVEL, WIDTH, glass, panel, receiver, sharedUniforms, shaft, surface, swellTable, swells, waveGLSL } from '../../web/shaders.js';

// Records what the simulation asks of the renderer; no GPU involved.
function fakeRenderer() {
  const state = {
    target: { name: 'caller-target' },
    clearColor: new THREE.Color(0x123456),
    clearAlpha: 0.25,
  };
  const log = [];
  const renderer = {
    autoClear: true,
    getRenderTarget: () => state.target,
    setRenderTarget: (t) => {
      state.target = t;
    },
    getClearColor: (c) => c.copy(state.clearColor),
    getClearAlpha: () => state.clearAlpha,
    setClearColor: (c, a) => {
      state.clearColor = new THREE.Color(c);
      state.clearAlpha = a;
    },
    clear: () => log.push({ clear: state.target }),
    render: (scene) => {
      const u = scene.children[0].material.uniforms;
      log.push({
        target: state.target,
        autoClear: renderer.autoClear,
        hasDrop: u.hasDrop ? u.hasDrop.value : undefined,
        drop: u.drop ? u.drop.value.toArray() : undefined,
        clock: u.clock ? u.clock.value : undefined,
        amplitude: u.amplitude ? u.amplitude.value : undefined,
        flow: u.flow ? u.flow.value : undefined,
      });
    },
  };
  return { renderer, state, log };
}

const waves = (log) => log.filter((e) => e.hasDrop !== undefined);

test('dropUV maps base-tank x, z to the state texture and refuses the outside', () => {
  const table = [
    [
      [0, 0],
      [0.5, 0.5],
    ],
    [
      [-2.3, -2.3],
      [0, 0],
    ],
    [
      [2.3, 2.3],
      [1, 1],
    ],
    [
      [1.15, -1.15],
      [0.75, 0.25],
    ],
    [[2.31, 0], null],
    [[0, -2.31], null],
    [[NaN, 0], null],
    [[0, Infinity], null],
    [[undefined, 0], null],
  ];
  for (const [[x, z], want] of table) {
    const got = dropUV(x, z);
    if (want === null) assert.equal(got, null, `${x}, ${z}`);
    else assert.ok(Math.abs(got[0] - want[0]) < 1e-12 && Math.abs(got[1] - want[1]) < 1e-12, `${x}, ${z}`);
  }
});

test('drop queue holds eight, refuses the ninth, hands drops out oldest first', () => {
  const queue = createDropQueue();
  for (let i = 0; i < 8; i += 1) assert.equal(queue.push([i]), true);
  assert.equal(queue.push([8]), false);
  assert.equal(queue.size, 8);
  assert.deepEqual(queue.take(), [0]);
  assert.equal(queue.push([9]), true);
  const rest = [];
  for (let d = queue.take(); d; d = queue.take()) rest.push(d[0]);
  assert.deepEqual(rest, [1, 2, 3, 4, 5, 6, 7, 9]);
  assert.equal(queue.take(), undefined);
});

test('simulation constants: stable weights matching the non-square texel', () => {
  assert.equal(SIM.width, 320);
  assert.equal(SIM.height, 160);
  assert.ok(SIM.weightX + SIM.weightZ < 0.5);
  const texelX = WIDTH / SIM.width;
  const texelZ = DEPTH / SIM.height;
  assert.ok(Math.abs(SIM.weightX / SIM.weightZ - (texelZ / texelX) ** 2) < 1e-9);
  assert.ok(Math.abs(SIM.fallHeight - 7.61) < 1e-12);
});

test('createWaterSim warms up twelve steps, then one drop per step in order, renderer state restored', () => {
  const { renderer, state, log } = fakeRenderer();
  const sim = createWaterSim(renderer);
  const warm = waves(log);
  assert.equal(warm.length, 12);
  warm.forEach((w, i) => {
    assert.ok(Math.abs(w.clock - 0.03 * i) < 1e-12);
    assert.equal(w.amplitude, 1);
    assert.equal(w.hasDrop, 0);
    assert.equal(w.autoClear, false);
  });
  assert.equal(state.target.name, 'caller-target');
  assert.equal(state.clearAlpha, 0.25);
  assert.equal(state.clearColor.getHex(), new THREE.Color(0x123456).getHex());
  assert.equal(renderer.autoClear, true);
  assert.ok(sim.waterTexture.isTexture && sim.causticsTexture.isTexture);
  assert.equal(sim.causticsTexture.image.width, 512);
  assert.equal(sim.waterTexture.image.width, 320);
  assert.equal(sim.waterTexture.type, THREE.HalfFloatType);

  assert.equal(sim.drop(0, 0), true);
  assert.equal(sim.drop(1.15, -1.15, 0.042, 0.075), true);
  log.length = 0;
  for (let i = 0; i < 3; i += 1) sim.step(5 + i, 2 + i, 0.33);
  const steps = waves(log);
  assert.deepEqual(
    steps.map((s) => s.hasDrop),
    [1, 1, 0],
  );
  assert.deepEqual(
    steps[0].drop.map((v) => Math.round(v * 1e6) / 1e6),
    [0.5, 0.5, 0.065, 0.12],
  );
  assert.deepEqual(
    steps[1].drop.map((v) => Math.round(v * 1e6) / 1e6),
    [0.75, 0.25, 0.042, 0.075],
  );
  assert.deepEqual(
    steps.map((s) => s.clock),
    [5, 6, 7],
  );
  // Three passes per step: wave, normals, caustics (after clearing its target).
  assert.equal(log.filter((e) => e.target !== undefined).length, 9);
  assert.equal(log.filter((e) => 'clear' in e).length, 3);
  assert.deepEqual(
    log.filter((e) => e.flow !== undefined).map((e) => e.flow),
    [2, 3, 4],
  );
  assert.equal(state.target.name, 'caller-target');
  assert.equal(renderer.autoClear, true);
});

test('drop refuses outside points, a full queue and values that would poison the field', () => {
  const { renderer } = fakeRenderer();
  const sim = createWaterSim(renderer);
  assert.equal(sim.drop(2.4, 0), false);
  assert.equal(sim.drop(0, NaN), false);
  assert.equal(sim.drop(0, 0, NaN), false);
  assert.equal(sim.drop(0, 0, 0.065, Infinity), false);
  for (let i = 0; i < 8; i += 1) assert.equal(sim.drop(0.1 * i, 0), true);
  assert.equal(sim.drop(0, 0), false);
  sim.step(0, 0, 0.33);
  assert.equal(sim.drop(0, 0), true);
});

test('swell table: the four waves, unit directions, the same numbers in the field shader', () => {
  assert.deepEqual(swells, [
    [0.92, 0.39, 2.85, 0.022, 1.8],
    [-0.36, 0.93, 4.9, 0.015, 2.3],
    [0.28, -0.96, 8.1, 0.007, 2.9],
    [0.78, -0.62, 13.6, 0.0028, 3.55],
  ]);
  assert.ok(Object.isFrozen(swells) && swells.every(Object.isFrozen));
  swellTable().forEach((s, i) => {
    const [x, z, k, amplitude, speed] = swells[i];
    assert.ok(Math.abs(Math.hypot(s.dirX, s.dirZ) - 1) < 1e-12);
    assert.ok(Math.abs(s.dirX * z - s.dirZ * x) < 1e-12 && s.dirX * x > 0, 'same direction');
    assert.deepEqual([s.k, s.amplitude, s.speed], [k, amplitude, speed]);
    assert.ok(waveGLSL.includes(String(s.dirX)) && waveGLSL.includes(String(speed)));
  });
  assert.deepEqual([WIDTH, DEPTH, HEIGHT, LEVEL], [4.6, 4.6, 8.74, 7.96]);
});

test('receiver injects into three r187 lit shaders and shares the uniform objects', () => {
  const U = sharedUniforms();
  const libs = [THREE.ShaderLib.standard, THREE.ShaderLib.physical, THREE.ShaderLib.lambert, THREE.ShaderLib.phong];
  const options = [{}, { prop: true }, { foliage: true, sway: { base: 0, height: 1.2, strength: 0.06 } }];
  const keys = new Set();
  for (const lib of libs) {
    for (const opt of options) {
      const material = receiver(new THREE.MeshStandardMaterial(), U, opt);
      const shader = { uniforms: {}, vertexShader: lib.vertexShader, fragmentShader: lib.fragmentShader };
      material.onBeforeCompile(shader);
      assert.ok(shader.vertexShader.includes('vRecvWorld = (modelMatrix'), 'world position written');
      assert.ok(shader.vertexShader.includes('uniform float swayBase;'));
      assert.ok(shader.fragmentShader.includes('outgoingLight += light * causticTint'), 'caustics added');
      assert.ok(shader.fragmentShader.indexOf('causticTint * diffuseColor') < shader.fragmentShader.indexOf('#include <opaque_fragment>'));
      for (const name of ['flow', 'clockTime', 'amplitude', 'causticsTex', 'caustic', 'tankLevel', 'tankScale', 'causticTint']) {
        assert.equal(shader.uniforms[name], U[name], name);
      }
      keys.add(material.customProgramCacheKey());
    }
  }
  assert.equal(keys.size, options.length, 'one program per option combination');
  const swayed = receiver(new THREE.MeshStandardMaterial(), U, { sway: { base: 0.2, height: 1.5, strength: 0.04 } });
  assert.deepEqual(
    Object.values(swayed.userData.receiver).map((u) => u.value),
    [0.2, 1.5, 0.04],
  );
});

test('material factories read the shared record by reference', () => {
  const U = sharedUniforms();
  const cube = new THREE.WebGLCubeRenderTarget(16);
  const refraction = new THREE.WebGLRenderTarget(8, 8, { depthTexture: new THREE.DepthTexture(8, 8) });
  const mirror = { target: new THREE.WebGLRenderTarget(4, 4), matrix: new THREE.Matrix4() };
  const table = [
    [surface(U, cube, refraction), ['flow', 'amplitude', 'waterSimTex', 'wetReflect', 'tankScale', 'lampY', 'lampZ', 'envPower']],
    [glass(U, cube.texture, null), ['envPower', 'wetReflect', 'tankLevel', 'lightTint', 'waterHue']],
    [glass(U, cube, mirror), ['envPower', 'tankLevel']],
    [panel(U), ['panelHigh', 'panelLow', 'causticsTex', 'clockTime', 'ledStrength']],
    [shaft(U), ['rays', 'flow', 'waterSimTex', 'causticsTex', 'lightTint', 'waterHue']],
  ];
  for (const [material, names] of table) {
    assert.ok(material.isShaderMaterial);
    for (const name of names) assert.equal(material.uniforms[name], U[name], `${material.name} ${name}`);
  }
  const [water, front, side] = table.map(([m]) => m);
  assert.equal(water.uniforms.refractionMap.value, refraction.texture);
  assert.equal(water.uniforms.refractionDepth.value, refraction.depthTexture);
  assert.equal(water.uniforms.envCube.value, cube.texture);
  assert.equal(front.side, THREE.FrontSide);
  assert.equal(side.side, THREE.DoubleSide);
  assert.equal(side.uniforms.mirrorMatrix.value, mirror.matrix);
  assert.equal(side.uniforms.mirrorMap.value, mirror.target.texture);
  assert.equal(shaft(U).blending, THREE.AdditiveBlending);
  assert.equal(shaft(U).toneMapped, false);

  // A shared orbitOptics entry reaches both water and glass.
  U.orbitOptics = { value: 1 };
  assert.equal(surface(U, cube, refraction).uniforms.orbitOptics, glass(U, cube).uniforms.orbitOptics);
  const partial = { ...U };
  delete partial.tankLevel;
  assert.throws(() => panel(partial), /tankLevel/);
});
