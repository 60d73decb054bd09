// A fingerprint of a seeded swim: every fish's spine, motion and drawing
// uniforms and the bubbles' matrices, hashed bit for bit after every frame
// of a scripted run (pointer sweeps and rests, escapes, decor changes).
// Any change to what the school computes changes the fingerprint.
import * as THREE from 'three';

const MOTION = ['speed', 'thrust', 'turnRate', 'bank', 'yaw', 'pitch', 'swimPhase', 'tailPhase', 'stateTimer', 'escapeTimer', 'pace', 'impulse'];
const VECTORS = ['head', 'forward', 'velocity', 'up'];

// FNV-1a over the 32-bit halves of each value's float64 bits.
function hasher() {
  const f64 = new Float64Array(1);
  const u32 = new Uint32Array(f64.buffer);
  let h = 0x811c9dc5;
  const word = (w) => {
    h = Math.imul(h ^ w, 0x01000193) >>> 0;
  };
  const num = (v) => {
    f64[0] = typeof v === 'number' ? v : v === true ? 1 : v === false ? 0 : NaN;
    word(u32[0]);
    word(u32[1]);
  };
  const text = (s) => {
    const str = String(s);
    for (let i = 0; i < str.length; i++) word(str.charCodeAt(i));
    word(0xffff);
  };
  const value = (v) => {
    if (typeof v === 'number' || typeof v === 'boolean') num(v);
    else if (typeof v === 'string') text(v);
    else if (v == null) word(0xdead);
    else if (ArrayBuffer.isView(v)) for (let i = 0; i < v.length; i++) num(v[i]);
    else if (Array.isArray(v)) v.forEach(value);
    else if (v.isVector2) (num(v.x), num(v.y));
    else if (v.isVector3) (num(v.x), num(v.y), num(v.z));
    else if (v.isVector4 || v.isQuaternion) (num(v.x), num(v.y), num(v.z), num(v.w));
    else if (v.isColor) (num(v.r), num(v.g), num(v.b));
    else if (v.isMatrix3 || v.isMatrix4) value(v.elements);
    else word(0xbeef);
  };
  return { value, text, digest: () => h.toString(16).padStart(8, '0') };
}

function hashFish(h, f) {
  h.value(f.id);
  h.text(f.state);
  for (const k of MOTION) h.value(f[k]);
  for (const k of VECTORS) h.value(f[k]);
  h.value(f.nodes);
  h.value(f.ups);
  h.value(f.squadKey);
  const u = f.uniforms ?? {};
  for (const k of Object.keys(u).sort()) {
    const v = u[k]?.value;
    if (v?.isTexture) continue;
    h.text(k);
    h.value(v);
  }
}

// Runs `frames` frames of `count` fish through the layouts (one after another
// every `layoutEvery` frames) and returns the digest of every frame's state.
export function schoolFingerprint(makeSchool, layouts, { count = 20, frames = 1200, layoutEvery = 400, seed = 4242 } = {}) {
  const school = makeSchool(count, { obstacles: layouts[0], rosterPrefix: 'print' });
  const h = hasher();
  let r = seed >>> 0;
  const rng = () => (r = (Math.imul(r, 1664525) + 1013904223) >>> 0) / 4294967296;
  let layout = 0;
  let pointer = null;
  for (let frame = 0; frame < frames; frame++) {
    const phase = frame % 300;
    if (phase < 90) {
      pointer = [Math.sin(frame * 0.031) * 0.8, Math.cos(frame * 0.023) * 0.7];
      school.setPointer(...pointer);
    } else if (phase < 220 && pointer) school.setPointer(...pointer);
    else if (pointer) {
      school.clearPointer();
      pointer = null;
    }
    if (frame % 173 === 100) {
      const f = school.fish[Math.floor(rng() * school.fish.length)];
      school.triggerCStart(f.head.clone().add(new THREE.Vector3(rng() - 0.5, rng() - 0.5, rng() - 0.5)), 1.6);
    }
    if (frame % 450 === 300) school.triggerCStart(null);
    if (frame % layoutEvery === layoutEvery - 1) school.setObstacles(layouts[(layout = (layout + 1) % layouts.length)]);
    school.update(1 / 60 + (rng() - 0.5) * 0.004, null);
    for (const f of school.fish) hashFish(h, f);
    h.value(school.school.bubbles.mesh.instanceMatrix.array);
    const m = school.school.metrics;
    h.value([m.steers, m.corrections, m.poseTests]);
  }
  school.dispose();
  return h.digest();
}
