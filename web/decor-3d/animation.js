// The decor's motion each frame: emissive parts and lights brighten towards
// night and pulse, drawn plants glow, soft parts sway with the water's flow,
// bubble strings rise to the surface and dust puffs settle.
import * as THREE from 'three';
import { dustPuff } from './effects.js';
import { BASE } from '../aquarium/tiers.js';

const NIGHT = Object.freeze({ day: 0, sunset: 0.58, night: 1, off: 1 });
const EMISSIVE_PULSE = Object.freeze({
  window: (t) => 1 + 0.08 * Math.sin(2.6 * t) + 0.04 * Math.sin(7.1 * t),
  crystal: (t) => 1 + 0.25 * Math.sin(1.7 * t),
  pearl: (t) => 1 + 0.23 * Math.sin(2.2 * t),
});
const PUFF_LIFT = new THREE.Vector3(0, 0.05, 0);

function stepObject(obj, dt, t, night, flow, amp, level) {
  if (obj.light) obj.light.intensity = (0.62 + 2.05 * night) * (1 + 0.06 * Math.sin(2.6 * t) + 0.035 * Math.sin(7.1 * t));
  const plantPulse = obj.plant ? 1 + 0.14 * Math.sin(2.1 * t + obj.phase) : 1;
  if (obj.glow) {
    const pulse = obj.glowPulse ? obj.glowPulse(t) : plantPulse;
    obj.glow.material.opacity = obj.glow.userData.baseOpacity * (0.32 + 0.68 * night) * pulse;
  }
  if (obj.plant?.glowing) {
    const m = obj.plant.material;
    const goal = obj.plant.baseGlow * (1 + 2.85 * night) * plantPulse;
    m.emissiveIntensity += (goal - m.emissiveIntensity) * (1 - Math.exp(-8 * dt));
  }
  for (const mesh of obj.sway) {
    mesh.rotation.x = 0.018 * amp * Math.sin(0.94 * flow + obj.phase + 0.7 * Math.sin(0.5 * t));
    mesh.rotation.z = 0.018 * amp * Math.sin(0.83 * flow + 1.3 * obj.phase + 0.6 * Math.cos(0.43 * t));
  }
  for (const b of obj.bubbles) b.update(t + obj.phase * 3, level, obj.pose?.scale ?? 1);
}

// U: the shared uniforms (flow, wave amplitude, water level); materials:
// the decor's materials; root: where puffs are added.
export function createDecorAnimation(U, materials, root) {
  const puffs = [];
  let clock = 0;

  function update(objects, dt, lightScene) {
    if (!(dt > 0)) return;
    clock += dt;
    const t = clock;
    const night = NIGHT[lightScene] ?? 0;
    const flow = U.flow?.value ?? t;
    const amp = Math.min(1.6, Math.max(0, U.amplitude?.value ?? 0.33));
    const level = U.tankLevel?.value ?? BASE.level;
    for (const e of materials.emissive) {
      const goal = e.base * (1 + 0.73 * night) * (EMISSIVE_PULSE[e.key]?.(t) ?? 1);
      e.material.emissiveIntensity += (goal - e.material.emissiveIntensity) * (1 - Math.exp(-6 * dt));
    }
    for (const obj of objects) stepObject(obj, dt, t, night, flow, amp, level);
    for (let i = puffs.length - 1; i >= 0; i--) {
      if (!puffs[i].update(dt)) {
        root.remove(puffs[i].points);
        puffs[i].dispose();
        puffs.splice(i, 1);
      }
    }
  }

  return {
    update,
    // A puff of sand where an object has just been put down.
    puff(obj) {
      const p = dustPuff(obj.position.clone().add(PUFF_LIFT));
      root.add(p.points);
      puffs.push(p);
    },
    dispose() {
      for (const p of puffs) p.dispose();
      puffs.length = 0;
    },
  };
}
