// A fake works service behind a fake account object, page storage, a clock
// and small PNG pictures, for the drawing sync's tests.
import { createHash } from 'node:crypto';
import { createCloudSync } from '../../../web/cloud-sync.js';
import { createMemoryJournal } from '../../../web/cloud-sync/journal.js';
import { crc32 } from '../../../web/cloud-sync/png-chunk.js';
import { INK_CATALOG } from '../../../web/fish-lab/ink-catalog.js';
import { STORAGE_KEYS } from '../../../web/lib/storage-keys.js';

export const FISH_KEY = STORAGE_KEYS.drawFish;
export const PLANT_KEY = STORAGE_KEYS.drawPlant;
export const INK_ID = INK_CATALOG.inks[0].id;

const u32 = (n) => [n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];

// A chunk in the standard layout; crc gives a wrong CRC on purpose.
export function chunk(type, data, { crc } = {}) {
  const body = [...type].map((c) => c.charCodeAt(0)).concat([...data]);
  const sum = crc ?? crc32(Uint8Array.from(body));
  return [...u32(data.length), ...body, ...u32(sum)];
}

// A PNG of the given size; extra chunks go before IEND, tail after it. The
// pixels are never decoded here, so IDAT holds a few bytes only.
export function pngBytes(width = 4, height = 3, { extra = [], tail = [], seed = 1 } = {}) {
  const ihdr = [...u32(width), ...u32(height), 8, 6, 0, 0, 0];
  return Uint8Array.from([
    0x89,
    0x50,
    0x4e,
    0x47,
    0x0d,
    0x0a,
    0x1a,
    0x0a,
    ...chunk('IHDR', ihdr),
    ...chunk('IDAT', [seed & 255, (seed >> 8) & 255, 7, 9]),
    ...extra.flat(),
    ...chunk('IEND', []),
    ...tail,
  ]);
}

export const dataUrl = (bytes) => `data:image/png;base64,${Buffer.from(bytes).toString('base64')}`;
export const pngUrl = (width, height, options) => dataUrl(pngBytes(width, height, options));
export const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

export function fish(id, { name = `Fish ${id}`, seed = 1, inTank = true, size = 'small', ...rest } = {}) {
  return { id, name, png: pngUrl(4, 3, { seed }), size, inTank, fx: {}, ...rest };
}

export function plant(id, { name = `Plant ${id}`, seed = 1, pose = { x: 1, z: 2, yaw: 0.5, scale: 1.5 }, ...rest } = {}) {
  return { id, name, png: pngUrl(4, 8, { seed }), fx: {}, aspect: 0.5, sway: true, inTank: true, pose, updatedAt: 5, ...rest };
}

export function fakeStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  const storage = {
    // Called on every read, so a test can play another window writing.
    onRead: null,
    getItem(key) {
      storage.onRead?.(key);
      return items.has(key) ? items.get(key) : null;
    },
    setItem(key, value) {
      items.set(key, String(value));
    },
    removeItem(key) {
      items.delete(key);
    },
    fish: () => JSON.parse(items.get(FISH_KEY) ?? '{"fish":[]}').fish,
    plants: () => JSON.parse(items.get(PLANT_KEY) ?? '{"version":1,"items":[]}').items,
    putFish: (list) => items.set(FISH_KEY, JSON.stringify({ fish: list })),
    putPlants: (list) => items.set(PLANT_KEY, JSON.stringify({ version: 1, items: list })),
    raw: (key) => (items.has(key) ? items.get(key) : null),
  };
  return storage;
}

export function fakeClock(start = 1_000_000) {
  let now = start;
  let serial = 0;
  const timers = new Map();
  const add = (fn, ms, every) => {
    serial += 1;
    timers.set(serial, { fn, at: now + ms, every });
    return serial;
  };
  return {
    now: () => now,
    setTimeout: (fn, ms) => add(fn, ms, 0),
    setInterval: (fn, ms) => add(fn, ms, ms),
    clearTimeout: (id) => timers.delete(id),
    clearInterval: (id) => timers.delete(id),
    // Moves time on, running each timer when it falls due.
    advance(ms) {
      const end = now + ms;
      for (;;) {
        const due = [...timers.entries()].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        const [id, timer] = due;
        now = timer.at;
        if (timer.every) timer.at += timer.every;
        else timers.delete(id);
        timer.fn();
      }
      now = end;
    },
  };
}

const failure = (status, code) => Object.assign(new Error(code), { status, code });

// The works service: one account's works, If-Match checked as the cloud does.
export function fakeCloud(clock) {
  const works = new Map();
  let serial = 0;
  const failures = [];
  const entryOf = (id, w) => ({
    workId: id,
    kind: w.kind,
    updatedAt: w.updatedAt,
    deleted: w.deleted,
    version: w.version,
    etag: w.etag,
    ...(w.deleted ? {} : { name: w.name, sha256: w.sha256, meta: w.meta }),
  });
  const store = (id, fields) => {
    serial += 1;
    const previous = works.get(id);
    const w = { ...fields, version: (previous?.version ?? 0) + 1, etag: `"e${serial}"`, updatedAt: clock.now() + serial };
    works.set(id, w);
    return w;
  };
  const cloud = {
    works,
    log: [],
    listExtra: {},
    // The next request that matches fails with {status, code}.
    failNext(match, status, code) {
      failures.push({ match, status, code });
    },
    // Another device's upload, straight into the service.
    put(id, kind, name, bytes, meta = {}) {
      return store(id, { kind, name, bytes: [...bytes], sha256: sha256(bytes), meta, deleted: false });
    },
    remove(id) {
      const w = works.get(id);
      return store(id, { kind: w.kind, deleted: true });
    },
    async handle(method, path, options = {}) {
      cloud.log.push({ method, path, options });
      await Promise.resolve();
      const at = failures.findIndex((f) => f.match(method, path));
      if (at >= 0) {
        const [f] = failures.splice(at, 1);
        throw failure(f.status, f.code);
      }
      if (method === 'GET' && path === '/v2/works?includeDeleted=1') {
        return { works: [...works.entries()].map(([id, w]) => entryOf(id, w)), ...cloud.listExtra };
      }
      const [, raw, blob] = /^\/v2\/works\/([^/]+)(\/blob)?$/.exec(path) ?? [];
      const id = decodeURIComponent(raw ?? '');
      const current = works.get(id);
      if (method === 'GET' && blob) {
        if (!current || current.deleted) throw failure(404, 'not_found');
        return current.bytes;
      }
      const etagOk = (ifMatch) => (current ? ifMatch === current.etag : ifMatch === '"none"' || ifMatch === undefined);
      if (method === 'PUT') {
        if (!etagOk(options.ifMatch)) throw failure(412, 'precondition_failed');
        const { kind, name, meta } = options.workMetadata;
        const w = store(id, { kind, name, bytes: [...options.body], sha256: sha256(Uint8Array.from(options.body)), meta, deleted: false });
        return { work: entryOf(id, w) };
      }
      if (method === 'DELETE') {
        if (!current || current.deleted) throw failure(404, 'not_found');
        if (options.ifMatch !== undefined && options.ifMatch !== current.etag) throw failure(412, 'precondition_failed');
        cloud.remove(id);
        return {};
      }
      throw failure(404, 'not_found');
    },
    requests: (method) => cloud.log.filter((r) => r.method === method),
  };
  return cloud;
}

export function fakeAuth(cloud, accountId = 'acct-1') {
  let state = Object.freeze({ accountId, email: null, status: 'active', minVersion: null });
  const listeners = new Set();
  return {
    getState: () => state,
    subscribe(fn) {
      listeners.add(fn);
      fn(state);
      return () => listeners.delete(fn);
    },
    set(patch) {
      state = Object.freeze({ ...state, ...patch });
      for (const fn of listeners) fn(state);
    },
    async request(method, path, options) {
      if (state.accountId === null) throw failure(undefined, 'no_active_cloud_session');
      return cloud.handle(method, path, options);
    },
  };
}

// One device: its storage, journal, account and sync against the cloud.
export function device(cloud, clock, { storage = fakeStorage(), journal = createMemoryJournal(), accountId, decodeImage } = {}) {
  const auth = fakeAuth(cloud, accountId);
  const invoked = [];
  const statuses = [];
  const net = { online: true, hidden: false };
  const window = new EventTarget();
  const document = new EventTarget();
  const sync = createCloudSync({
    invoke: async (command, args) => {
      invoked.push({ command, args });
    },
    auth,
    onStatus: (status) => statuses.push(status),
    t: () => '',
    seams: { storage, journal, locks: undefined, clock, online: () => net.online, hidden: () => net.hidden, window, document, decodeImage },
  });
  const finished = () => statuses.filter((s) => s.phase !== 'syncing').length;
  return {
    storage,
    journal,
    auth,
    invoked,
    statuses,
    net,
    window,
    document,
    sync,
    async rows() {
      const db = await journal.open();
      return new Map((await db.getAll()).map((row) => [row.id, row]));
    },
    // Waits until n cycles have reported since the count was taken.
    async cyclesAfter(count, n = 1) {
      for (let turn = 0; turn < 10_000; turn++) {
        if (finished() >= count + n) return;
        await new Promise((resolve) => setImmediate(resolve));
      }
      throw new Error(`no cycle ended (${finished() - count} of ${n})`);
    },
    finished,
  };
}
