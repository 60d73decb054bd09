// The shell's first-frame parts cost as few programs as they can: three
// makes one program per distinct shader, side and option set, so parts
// that differ only in uniforms must agree on all of those. Each side panel
// faces into the tank with its front, as the rear panel does.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as THREE from 'three';
import { buildShell } from '../../../web/aquarium/shell.js';
import { createMirrors } from '../../../web/aquarium/mirrors.js';
import { sharedUniforms } from '../../../web/shaders.js';

// What decides a material's program, short of the renderer's own state.
function programKey(material) {
  return JSON.stringify([
    material.type,
    material.vertexShader ?? '',
    material.fragmentShader ?? '',
    material.side,
    material.defines ?? {},
    material.customProgramCacheKey?.() ?? '',
    Boolean(material.map),
    Boolean(material.normalMap),
    Boolean(material.roughnessMap),
    Boolean(material.vertexColors),
    material.transparent,
  ]);
}

function meshesNamed(root, test) {
  const found = [];
  root.traverse((o) => {
    if (o.isMesh && test(o)) found.push(o);
  });
  return found;
}

const inside = (o, name) => {
  for (let p = o; p; p = p.parent) if (p.name === name) return true;
  return false;
};

test('the panels are one program, the sand is one program, and every panel faces into the tank', () => {
  const shell = buildShell(sharedUniforms(), new THREE.CubeTexture(), createMirrors(false).list);
  shell.shell.updateMatrixWorld(true);
  const panels = meshesNamed(shell.shell, (o) => ['rear-panel', 'side-panel', 'open-water'].includes(o.name));
  const sand = meshesNamed(shell.shell, (o) => inside(o, 'sand'));
  assert.equal(panels.length, 4);
  assert.ok(sand.length >= 5, 'the bed and its four edges');
  for (const [what, meshes] of [
    ['panels', panels],
    ['sand', sand],
  ]) {
    assert.equal(new Set(meshes.map((m) => programKey(m.material))).size, 1, `${what} share one program`);
  }

  // A panel's front (its plane's +z) points towards the middle of the tank.
  const normal = new THREE.Vector3();
  const toMiddle = new THREE.Vector3();
  for (const panel of panels) {
    normal.set(0, 0, 1).transformDirection(panel.matrixWorld);
    const at = new THREE.Vector3().setFromMatrixPosition(panel.matrixWorld);
    toMiddle.set(-at.x, 0, -at.z).normalize();
    assert.ok(normal.dot(toMiddle) > 0.99, `${panel.name} at ${at.x.toFixed(2)} faces into the tank`);
    assert.equal(panel.material.side, THREE.FrontSide);
  }
});
