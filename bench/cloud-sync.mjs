// Benchmark: one drawing-sync cycle with 20 drawn fish and 20 drawn plants
// that the cloud already holds, so nothing is sent: the local scan (every
// work packed and hashed), the works list, the visit of 40 agreed works,
// with the journal in the page's IndexedDB and the Web Lock taken. In
// headless Chromium on the browser shell's page origin, the page's module
// swapped for one that runs the sync against a works service inside the
// page. Timed: a cycle of the running sync, a cycle of a sync just made
// (as after a page load), and packing and hashing the 40 works alone, to
// tell which share of that cycle it is.
//   node bench/cloud-sync.mjs [cycles]
import { routeBoardPage } from '../tests/support/board-page.mjs';
import { launchBrowser, startHost } from '../tests/support/harness.mjs';

const runs = Number(process.argv[2] ?? 20);
const warmup = 3;
const WORKS = 20;

// The page's module: drawn works with pictures of a real size, the sync,
// and a works service that keeps what it is sent.
const source = `
import { createCloudSync, localVersion } from '/cloud-sync.js';
import { STORAGE_KEYS } from '/lib/storage-keys.js';

let seed = 7;
const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);

// A drawing: soft shapes and strokes, like the board's art.
function art(width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const g = canvas.getContext('2d');
  for (let i = 0; i < 8; i++) {
    g.fillStyle = 'hsl(' + Math.floor(random() * 360) + ',70%,55%)';
    g.beginPath();
    g.ellipse(random() * width, random() * height, 10 + random() * width / 4, 10 + random() * height / 4, random() * 3, 0, Math.PI * 2);
    g.fill();
  }
  g.lineWidth = 3;
  for (let i = 0; i < 12; i++) {
    g.strokeStyle = 'rgb(20,30,40)';
    g.beginPath();
    g.moveTo(random() * width, random() * height);
    g.quadraticCurveTo(random() * width, random() * height, random() * width, random() * height);
    g.stroke();
  }
  return canvas.toDataURL('image/png');
}

// An ink map of the same size: ink index in red, amount in green, opaque.
function inkMap(width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const g = canvas.getContext('2d');
  g.fillStyle = 'rgb(0,0,0)';
  g.fillRect(0, 0, width, height);
  for (let i = 0; i < 6; i++) {
    g.fillStyle = 'rgb(' + (1 + Math.floor(random() * 30)) + ',' + Math.floor(random() * 255) + ',0)';
    g.fillRect(random() * width, random() * height, width / 4, height / 5);
  }
  return canvas.toDataURL('image/png');
}

const stats = { totalPixels: 40000, byInk: { t1_pearl_aqua: { pixels: 9000 }, t1_obsidian_gold: { pixels: 2500 } } };
const fish = Array.from({ length: ${WORKS} }, (_, i) => ({
  id: 'draw-bench-' + i, name: 'Bench fish ' + i, png: art(480, 320), size: i % 2 ? 'medium' : 'small', inTank: true, fx: {},
  inkMap: inkMap(480, 320), inkStats: stats, eyes: [{ x: 0.8, y: 0.4, rx: 0.03, ry: 0.04 }],
}));
const plants = Array.from({ length: ${WORKS} }, (_, i) => ({
  id: 'plant-bench-' + i, name: 'Bench plant ' + i, png: art(256, 512), fx: {}, inkMap: inkMap(256, 512), inkStats: stats,
  aspect: 0.5, sway: true, inTank: true, pose: { x: i, z: 0, yaw: 0, scale: 1 }, updatedAt: 1,
}));
localStorage.setItem(STORAGE_KEYS.drawFish, JSON.stringify({ fish }));
localStorage.setItem(STORAGE_KEYS.drawPlant, JSON.stringify({ version: 1, items: plants }));

const hex = async (bytes) => [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))].map((b) => b.toString(16).padStart(2, '0')).join('');
const works = new Map();
const sent = [];
let serial = 0;
const entry = (id, w) => ({ workId: id, kind: w.kind, name: w.name, sha256: w.sha256, meta: w.meta, version: w.version, etag: w.etag, updatedAt: w.updatedAt, deleted: false });
const auth = {
  getState: () => ({ accountId: 'acct-bench', email: null, status: 'active', minVersion: null }),
  subscribe(fn) { fn(auth.getState()); return () => {}; },
  async request(method, path, options = {}) {
    sent.push(method);
    if (method === 'GET' && path === '/v2/works?includeDeleted=1') return { works: [...works.entries()].map(([id, w]) => entry(id, w)) };
    if (method === 'PUT') {
      const id = decodeURIComponent(path.slice('/v2/works/'.length));
      serial += 1;
      const w = { kind: options.workMetadata.kind, name: options.workMetadata.name, meta: options.workMetadata.meta,
        sha256: await hex(Uint8Array.from(options.body)), version: serial, etag: '"e' + serial + '"', updatedAt: serial };
      works.set(id, w);
      return { work: entry(id, w) };
    }
    throw { status: 404, code: 'not_found' };
  },
};

window.bench = {
  async run(runs, warmup) {
    const sync = createCloudSync({ invoke: async () => {}, auth, onStatus: () => {}, t: () => '' });
    const first = await sync.start();
    if (first.phase !== 'synced' || works.size !== ${2 * WORKS}) throw new Error('first cycle: ' + JSON.stringify(first));
    const cycles = [];
    const scans = [];
    sent.length = 0;
    // Cycles of the running sync (which knows the works it packed), cycles
    // of a sync made afresh (every work packed and hashed, as after a page
    // load) and the packing and hashing alone alternate, so all three meet
    // the same state of the engine.
    const fresh = [];
    for (let i = 0; i < warmup + runs; i++) {
      const t0 = performance.now();
      const status = await sync.syncNow();
      const t1 = performance.now();
      const other = createCloudSync({ invoke: async () => {}, auth, onStatus: () => {}, t: () => '' });
      const t2 = performance.now();
      const again = await other.start();
      const t3 = performance.now();
      other.dispose();
      for (const f of fish) await localVersion('fish', f);
      for (const p of plants) await localVersion('plant', p);
      const t4 = performance.now();
      if (status.phase !== 'synced' || again.phase !== 'synced') throw new Error('cycle: ' + JSON.stringify([status, again]));
      if (i >= warmup) {
        cycles.push(t1 - t0);
        fresh.push(t3 - t2);
        scans.push(t4 - t3);
      }
    }
    if (sent.some((m) => m !== 'GET')) throw new Error('a quiet cycle sent ' + sent.join(','));
    sync.dispose();
    const chars = localStorage.getItem(STORAGE_KEYS.drawFish).length + localStorage.getItem(STORAGE_KEYS.drawPlant).length;
    return { cycles, fresh, scans, chars, locks: typeof navigator.locks?.request === 'function', idb: typeof indexedDB !== 'undefined' };
  },
};
document.body.dataset.benchReady = 'true';
`;

const median = (times) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];

const host = await startHost();
const browser = await launchBrowser();
let result;
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await routeBoardPage(page, source);
  await page.goto(host.pageUrl('main', '/panel.html'));
  await page.waitForFunction(() => document.body.dataset.benchReady === 'true');
  result = await page.evaluate(([n, w]) => window.bench.run(n, w), [runs, warmup]);
  if (errors.length) throw new Error(`page errors: ${errors.join(' | ')}`);
  await page.close();
} finally {
  await browser.close();
  await host.stop();
}

const cycle = median(result.cycles);
const fresh = median(result.fresh);
const scan = median(result.scans);
console.log(
  `drawing sync in headless Chromium: ${WORKS} fish and ${WORKS} plants agreed with the cloud, nothing to send; ` +
    `${(result.chars / 1e6).toFixed(2)} M characters of stored works; IndexedDB journal ${result.idb ? 'yes' : 'no'}, Web Lock ${result.locks ? 'yes' : 'no'}; ` +
    `${runs} cycles of each kind after ${warmup} warm-up cycles`,
);
console.log('median ms  what');
console.log(`${cycle.toFixed(2).padStart(9)}  one cycle of the running sync (works unchanged since its last scan are not packed again)`);
console.log(`${fresh.toFixed(2).padStart(9)}  one cycle of a sync just made (every work packed and hashed)`);
console.log(`${scan.toFixed(2).padStart(9)}  packing and hashing the ${2 * WORKS} works alone: ${((100 * scan) / fresh).toFixed(0)}% of the fresh cycle`);
