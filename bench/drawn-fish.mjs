// Benchmark: the drawn-fish work that runs while the user draws and while
// the fish swim. One brush stroke on the 480 × 320 ink grid (paint into the
// colour layer, composite with the line layer, measure against the loaded
// work), the ink analysis of a full-size 1024 × 720 drawing, and one frame
// of ink effects for 20 awakened fish. Pure JavaScript in node; no drawing.
//   node bench/drawn-fish.mjs [runs per row]
import * as THREE from 'three';
import { compositeInkGrid, makeInkGrid, measureInkGrid, paintInkGrid, INK_HEIGHT, INK_WIDTH } from '../web/fish-lab/draw-model.js';
import { analyzeInkPixels, createDrawTrails } from '../web/fish-lab/draw-fish-vfx.js';
import { INK_BY_ID } from '../web/fish-lab/ink-catalog.js';
import { HybridFishSystem } from '../web/fish-lab/spine-fish-system.js';
import { miniTankCamera } from '../tests/support/drawn-school.mjs';

const runs = Number(process.argv[2] ?? 200);
const warmup = 20;
const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

function measure(name, run, before = () => {}) {
  const times = [];
  for (let i = 0; i < warmup + runs; i++) {
    before(i);
    const t0 = performance.now();
    run(i);
    const t = performance.now() - t0;
    if (i >= warmup) times.push(t);
  }
  times.sort((a, b) => a - b);
  return { name, median: quantile(times, 0.5), p95: quantile(times, 0.95) };
}

// A brush stroke rendered alone on the grid: a soft capsule across the body.
function strokeAlpha() {
  const rgba = new Uint8Array(INK_WIDTH * INK_HEIGHT * 4);
  const [ax, ay, bx, by, r] = [80, 200, 400, 120, 18];
  for (let y = 0; y < INK_HEIGHT; y++) {
    for (let x = 0; x < INK_WIDTH; x++) {
      const t = Math.max(0, Math.min(1, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)));
      const d = Math.hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay)));
      rgba[(y * INK_WIDTH + x) * 4 + 3] = Math.round(255 * Math.max(0, Math.min(1, (r - d) / 4)));
    }
  }
  return rgba;
}

function strokeRow() {
  const stroke = strokeAlpha();
  const colour = makeInkGrid();
  const line = makeInkGrid();
  paintInkGrid(line, strokeAlpha(), 0, 1);
  const baseline = compositeInkGrid(colour, line);
  let ink = 0;
  const inks = [INK_BY_ID.t7_nebula.index, INK_BY_ID.t5_sakura.index, INK_BY_ID.t6_soulflame.index];
  return measure('one stroke: paint + composite + measure (480 x 320)', () => {
    paintInkGrid(colour, stroke, inks[ink++ % inks.length], 0.9);
    measureInkGrid(compositeInkGrid(colour, line), baseline);
  });
}

function analysisRow() {
  const [w, h] = [1024, 720];
  const art = new Uint8Array(w * h * 4);
  const source = new Uint8Array(w * h * 4);
  const inks = [INK_BY_ID.t7_nebula.index, INK_BY_ID.t6_soulflame.index, INK_BY_ID.t4_gold_dust.index];
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const o = (y * w + x) * 4;
      const inside = ((x - w / 2) / (0.46 * w)) ** 2 + ((y - h / 2) / (0.4 * h)) ** 2 <= 1;
      art[o + 3] = inside ? 255 : 0;
      source[o] = inks[Math.floor((x * 3) / w)];
      source[o + 1] = 255;
      source[o + 3] = 255;
    }
  }
  const index = new Uint8Array(source.length);
  const eyes = [{ x: 0.8, y: 0.45, rx: 0.04, ry: 0.06 }];
  return measure(
    'analyzeInkPixels (1024 x 720)',
    () => analyzeInkPixels(index, art, w, h, eyes),
    () => index.set(source),
  );
}

function trailsRow() {
  const scene = new THREE.Scene();
  const camera = miniTankCamera();
  const bounds = { minX: -2.12, maxX: 2.12, minY: 0.98, maxY: 7.74, minZ: -2.12, maxZ: 2.12 };
  const school = new HybridFishSystem({ scene, bounds, camera });
  const trails = createDrawTrails(
    scene,
    (p) => Math.abs(p.x) < 2.3 && Math.abs(p.z) < 2.3 && p.y > 0 && p.y < 7.96,
    () => 0.3,
    camera,
  );
  const ids = ['t7_nebula', 't7_prism', 't6_soulflame', 't6_thunder', 't6_ice', 't5_sakura', 't5_bubble', 't5_coin', 't5_firefly', 't4_gold_dust'];
  const anchors = Array.from({ length: 64 }, (_, k) => [(k % 8) / 8 + 0.06, Math.floor(k / 8) / 8 + 0.06]);
  for (let i = 0; i < 20; i++) {
    const id = ids[i % ids.length];
    const fish = school.addFish(i % 2 ? 'tetra' : 'betta', {
      texture: new THREE.Texture(),
      drawn: true,
      inkStats: { totalPixels: 60000, byInk: { [id]: { pixels: 60000, ratio: 1, level: 'awakening', boost: 1.4 } }, awakeningInkId: id },
      inkAnchors: { [id]: anchors },
      position: new THREE.Vector3(((i % 5) - 2) * 0.8, 1.5 + 0.3 * (i % 18), ((i % 3) - 1) * 0.6),
    });
    trails.register(fish);
  }
  const dt = 1 / 60;
  const row = measure(
    'update of the ink effects, 20 awakened fish',
    () => trails.update(dt, school.fish, 720, 1),
    () => school.update(dt, scene, []),
  );
  const c = trails.counts();
  row.note = `points ${c.points}, ribbons ${c.ribbons}, embers ${c.embers}`;
  return row;
}

const rows = [strokeRow(), analysisRow(), trailsRow()];
console.log(`drawn fish, ${runs} runs per row (after ${warmup} warm-up runs)`);
console.log('median ms  p95 ms  what');
for (const r of rows) console.log(`${r.median.toFixed(3).padStart(9)}  ${r.p95.toFixed(3).padStart(6)}  ${r.name}${r.note ? ` (${r.note})` : ''}`);
