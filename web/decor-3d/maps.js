// Procedural material maps of the decor: colour, normal and roughness
// texels of 256 × 256, one set per material key, seeded by the key's hash
// so a key always looks the same. The texel rules are pure; mapsFor wraps
// them into repeating three textures, made once per key.
import { mapTextures, noise, normalFromHeight, random } from '../art.js';

export const MAP_SIZE = 256;

// FNV-1a of the key's UTF-16 code units, kept to 31 bits and never zero.
export function fnvSeed(key) {
  let h = 2166136261;
  for (let i = 0; i < key.length; i++) {
    h ^= key.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  h &= 0x7fffffff;
  return h === 0 ? 17 : h;
}

const TAU = 2 * Math.PI;

// Each rule: (u, v, n, detail, grit, base) → { rgb, height, rough }.
const RULES = Object.freeze({
  rock(u, v, n, detail, grit) {
    const layer = Math.sin(TAU * (9 * v + 2 * u + 0.75 * (n - 0.5) + 0.08 * (detail - 0.5)));
    const vein = (1 - Math.abs(Math.sin(TAU * (2 * v + 3 * u + 0.76 * (n - 0.5) + 0.13 * detail)))) ** 22 * (0.48 + 0.52 * n);
    const speck = grit > 0.94 ? 16 : grit < 0.08 ? -18 : 0;
    const s = 84 + 14 * layer + 24 * detail + 20 * n + speck;
    return {
      rgb: [0.88 * s + 120 * vein, 0.96 * s + 116 * vein, 1.04 * s + 110 * vein],
      height: 0.38 + 0.14 * layer + 0.26 * detail + 0.16 * grit + 0.04 * vein,
      rough: 168 + 64 * detail - 44 * vein,
    };
  },
  wood(u, v, n, detail, grit) {
    const coarse = noise(4 * u, 4 * v, 4);
    const grain = Math.sin(TAU * (22 * v + 1.95 * (coarse - 0.5) + 1.46 * (n - 0.5) + 0.18 * detail));
    const finer = Math.sin(TAU * (64 * v + 2.8 * (coarse - 0.5) + 1.15 * (n - 0.5)));
    const s = 43 + 5 * grain + 2 * finer + 16 * detail + 21 * n + 9 * grit;
    return {
      rgb: [1.28 * s + 14, 0.82 * s + 8, 0.52 * s + 4],
      height: 0.44 + 0.1 * grain + 0.035 * finer + 0.29 * detail + 0.14 * grit,
      rough: 178 + 48 * detail + 12 * grain,
    };
  },
  moss(u, v, n, detail, grit, base) {
    const m = 24 * (n - 0.5) + 28 * (detail - 0.5) + 24 * (grit - 0.5);
    return {
      rgb: [base[0] + 0.7 * m, base[1] + m, base[2] + 0.6 * m],
      height: 0.45 + 0.25 * detail + 0.22 * grit + 0.08 * n,
      rough: 232 + 18 * grit,
    };
  },
  leaf(u, v, n, detail, grit, base) {
    const rib = 0.12 * Math.sin(20 * Math.PI * u);
    const m = 18 * (n - 0.5) + 32 * rib + 12 * (detail - 0.5);
    return { rgb: [base[0] + 0.8 * m, base[1] + m, base[2] + 0.6 * m], height: 0.5 + 0.18 * rib + 0.1 * detail, rough: 135 + 30 * detail };
  },
  jade: (u, v, n, detail, grit, base) => smooth(n, detail, grit, base, 92 + 28 * detail),
  polish: (u, v, n, detail, grit, base) => smooth(n, detail, grit, base, 110 + 34 * detail),
  light: (u, v, n, detail, grit, base) => smooth(n, detail, grit, base, 175 + 38 * detail),
});

function smooth(n, detail, grit, base, rough) {
  const m = 16 * (n - 0.5) + 14 * (detail - 0.5) + 10 * (grit - 0.5);
  return { rgb: [base[0] + m, base[1] + m, base[2] + m], height: 0.5 + 0.15 * n + 0.12 * detail, rough };
}

const NORMAL_STRENGTH = Object.freeze({ rock: 3.6, wood: 3.0, moss: 2.6, leaf: 1.4, jade: 1.4, polish: 1.4, light: 1.4 });

const byte = (v) => Math.max(0, Math.min(255, Math.round(v)));

// RGBA bytes of one key's maps. kind: a rule of RULES; base: its RGB base
// colour (0..255) for the rules that tint.
export function mapPixels(key, kind, base = [128, 128, 128], size = MAP_SIZE) {
  const rule = RULES[kind] ?? RULES.light;
  const strength = NORMAL_STRENGTH[kind] ?? 1.4;
  const grit = random(fnvSeed(key));
  const color = new Uint8Array(size * size * 4);
  const roughness = new Uint8Array(size * size * 4);
  const height = new Float32Array(size * size);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const u = x / size;
      const v = y / size;
      const t = rule(u, v, noise(8 * u, 8 * v, 8), noise(48 * u, 48 * v, 48), grit(), base);
      const k = y * size + x;
      const c = 4 * k;
      color[c] = byte(t.rgb[0]);
      color[c + 1] = byte(t.rgb[1]);
      color[c + 2] = byte(t.rgb[2]);
      color[c + 3] = 255;
      const r = byte(t.rough);
      roughness[c] = r;
      roughness[c + 1] = r;
      roughness[c + 2] = r;
      roughness[c + 3] = 255;
      height[k] = t.height;
    }
  }
  const normal = normalFromHeight(height, size, strength);
  return { color, normal, roughness, size };
}

// The textures of one key, made on first use and shared by every object
// of the scene that uses the key.
export function createMapCache() {
  const cache = new Map();
  return {
    get(key, kind, base) {
      let set = cache.get(key);
      if (!set) {
        set = mapTextures(mapPixels(key, kind, base), 4);
        cache.set(key, set);
      }
      return set;
    },
    get size() {
      return cache.size;
    },
    dispose() {
      for (const set of cache.values()) for (const t of Object.values(set)) t.dispose();
      cache.clear();
    },
  };
}
