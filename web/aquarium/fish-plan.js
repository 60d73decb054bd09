// What the tank wants to show of the drawn fish, and where a new fish
// starts. Pure; the school and the skins do the drawing.
import { clamp, lerp } from '../lib/math.js';

export function fishKey(id) {
  return JSON.stringify(['m22', id]);
}

// Any change of image, ink map, ink statistics, eyes or size rebuilds a fish.
export function fishSignature(f) {
  return JSON.stringify([f.png ?? null, f.fx ?? null, f.size ?? null, f.eyes ?? null, f.inkMap ?? null, f.inkStats ?? null]);
}

// Drawn fish in the tank, in list order, with the species they swim as.
export function wantedFish(list) {
  const out = [];
  for (const f of Array.isArray(list) ? list : []) {
    if (!f || f.inTank !== true) continue;
    const small = f.size === 'small';
    out.push(
      Object.freeze({
        key: fishKey(f.id),
        signature: fishSignature(f),
        record: f,
        small,
        preset: small ? 'tetra' : 'betta',
        speciesId: small ? 'drawn-small' : 'drawn-medium',
        rarity: small ? 'common' : 'rare',
        scale: small ? 0.38 : 0.78,
        zone: 'mid',
      }),
    );
  }
  return out;
}

// Start pose of the wanted entry in slot i (counting every wanted entry).
export function spawnSlot(i, small, tier, bounds, level) {
  const band = (0.61803398875 * i + 0.31) % 1;
  const depthBand = (0.754877666 * i + 0.42) % 1;
  const giant = tier === 'wallpaper';
  const depth = giant ? lerp(bounds.minZ + 0.45, bounds.maxZ - 0.35, depthBand) : small ? 0.65 : ((i % 5) - 2) * 0.28;
  const x = giant ? lerp(bounds.minX + 0.4, bounds.maxX - 0.4, band) : ((i % 3) - 1) * 0.57;
  const y = clamp(small ? 0.93 + 0.15 * (i % 3) : 0.4 * level + 0.3 * (i % 3), bounds.minY, bounds.maxY);
  const z = depth + (small && !giant ? 0.18 * (i % 3) : 0);
  return Object.freeze({ depth, x, y, z, heading: small || i % 2 === 0 ? 1 : -1 });
}

// Drawn plants shown as decor.
export function plantDecor(list) {
  const out = [];
  for (const p of Array.isArray(list) ? list : []) {
    if (!p || p.inTank !== true || typeof p.id !== 'string' || !p.png) continue;
    out.push(
      Object.freeze({
        id: p.id,
        kind: 'drawn_plant',
        pose: p.pose ?? { x: 0, z: 0, yaw: 0, scale: 1 },
        name: p.name,
        png: p.png,
        fx: p.fx,
        aspect: p.aspect,
        sway: p.sway,
        updatedAt: p.updatedAt,
      }),
    );
  }
  return out;
}
