// Development check of what the drawing sync needs from the web view: page
// database kept across starts, a lock shared by the windows, hashing,
// online state, page visibility, WebP decoding and PNG encoding. Each
// answer goes to the console as `marevo cap <role> <name> <JSON>`.
//   capabilities.html?role=holder|waiter&run=<mark>[&hide=1]
// The holder takes the lock and keeps it until the waiter (another window)
// has asked for it; `hide=1` has a studio-labelled window hide itself last.
const params = new URLSearchParams(location.search);
const role = params.get('role') ?? 'holder';
const run = params.get('run') ?? '';
const out = document.getElementById('out');
const LOCK = 'marevo.dev.capability-lock';
const SIGNAL = 'marevo.dev.capability-signal';

function report(name, value) {
  const line = `marevo cap ${role} ${name} ${JSON.stringify(value)}`;
  console.log(line);
  out.textContent += `${line}\n`;
}

const failure = (error) => String(error && error.message ? error.message : error);
const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');

async function probe(name, work) {
  try {
    report(name, await work());
  } catch (error) {
    report(name, { error: failure(error) });
  }
}

function request(req) {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

// Reads the mark an earlier start left, then leaves this start's mark.
async function database() {
  const opening = indexedDB.open('marevo.dev.capabilities', 1);
  opening.onupgradeneeded = () => opening.result.createObjectStore('rows', { keyPath: 'id' });
  const db = await request(opening);
  const read = db.transaction('rows').objectStore('rows').get(role);
  const found = (await request(read))?.run ?? null;
  const tx = db.transaction('rows', 'readwrite');
  tx.objectStore('rows').put({ id: role, run, at: Date.now() });
  await new Promise((resolve, reject) => {
    tx.oncomplete = resolve;
    tx.onerror = () => reject(tx.error);
  });
  const back = (await request(db.transaction('rows').objectStore('rows').get(role)))?.run ?? null;
  db.close();
  return { found, wrote: run, back };
}

async function digest() {
  const hash = await crypto.subtle.digest('SHA-256', new TextEncoder().encode('abc'));
  return { secure: globalThis.isSecureContext === true, sha256: hex(hash) };
}

const signal = () => {
  try {
    return JSON.parse(localStorage.getItem(SIGNAL) ?? 'null');
  } catch {
    return null;
  }
};
const setSignal = (step) => localStorage.setItem(SIGNAL, JSON.stringify({ run, step }));

function until(step) {
  return new Promise((resolve) => {
    const look = () => {
      const s = signal();
      if (s && s.run === run && s.step === step) resolve();
      else setTimeout(look, 50);
    };
    look();
  });
}

// The holder keeps the lock until the waiter has seen it taken and asked;
// the waiter reports whether the lock was free to it meanwhile and whether
// it got the lock only after the holder let go.
async function locks() {
  if (typeof navigator.locks?.request !== 'function') return { present: false };
  if (role === 'holder') {
    await navigator.locks.request(LOCK, async () => {
      setSignal('held');
      await until('asked');
      await new Promise((resolve) => setTimeout(resolve, 300));
      setSignal('released');
    });
    return { present: true, role };
  }
  await until('held');
  const free = await navigator.locks.request(LOCK, { ifAvailable: true }, (lock) => lock !== null);
  const askedAt = Date.now();
  setSignal('asked');
  const afterRelease = await navigator.locks.request(LOCK, () => signal()?.step === 'released');
  return { present: true, role, freeWhileHeld: free, waitedMs: Date.now() - askedAt, afterRelease };
}

async function webp() {
  // 2 x 1 lossless: a red pixel and a blue one.
  const image = new Image();
  image.src = 'data:image/webp;base64,UklGRh4AAABXRUJQVlA4TBEAAAAvAQAAAA8Q87//8x8OMqL/AQA=';
  await image.decode();
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  return { width: image.naturalWidth, height: image.naturalHeight, pixels: [...context.getImageData(0, 0, canvas.width, canvas.height).data] };
}

async function png() {
  const canvas = document.createElement('canvas');
  canvas.width = 3;
  canvas.height = 2;
  const context = canvas.getContext('2d');
  context.fillStyle = '#20c040';
  context.fillRect(0, 0, 3, 2);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const back = new Image();
  back.src = URL.createObjectURL(blob);
  await back.decode();
  const check = document.createElement('canvas');
  check.width = back.naturalWidth;
  check.height = back.naturalHeight;
  check.getContext('2d').drawImage(back, 0, 0);
  const pixel = [...check.getContext('2d').getImageData(1, 1, 1, 1).data];
  URL.revokeObjectURL(back.src);
  return {
    type: blob.type,
    signature: hex(bytes.slice(0, 8)),
    width: back.naturalWidth,
    height: back.naturalHeight,
    pixel,
    dataUrl: canvas.toDataURL('image/png').slice(0, 22),
  };
}

function network() {
  addEventListener('online', () => report('online-event', { onLine: navigator.onLine }));
  addEventListener('offline', () => report('offline-event', { onLine: navigator.onLine }));
  return { onLine: navigator.onLine, handlers: 'ononline' in window && 'onoffline' in window };
}

// With `journal=<fish id>`: holds the drawing sync's lock, saves a drawn fish
// as the studio would, reports once the studio's sync waits for the lock,
// lets it go and reports the journal row the sync then writes.
const JOURNAL = 'marevo.cloud-works.v1';
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function journalRow(id) {
  for (;;) {
    const names = (await indexedDB.databases()).map((d) => d.name);
    if (names.includes(JOURNAL)) {
      const db = await request(indexedDB.open(JOURNAL, 1));
      const row = db.objectStoreNames.contains('works') ? await request(db.transaction('works').objectStore('works').get(id)) : null;
      db.close();
      if (row?.remote) return row;
    }
    await pause(200);
  }
}

async function syncCycle(id) {
  await navigator.locks.request(JOURNAL, async () => {
    localStorage.setItem(
      'marevo.m22.draw-fish.v1',
      JSON.stringify({ fish: [{ id, name: 'Koi', png: PNG, size: 'small', inTank: false, fx: {}, updatedAt: 1 }] }),
    );
    for (;;) {
      const { pending } = await navigator.locks.query();
      if (pending.some((lock) => lock.name === JOURNAL)) break;
      await pause(100);
    }
    report('sync-waits', { lock: JOURNAL });
  });
  const row = await journalRow(id);
  return {
    id: row.id,
    kind: row.kind,
    owned: typeof row.owner === 'string' && row.owner !== '',
    etag: row.remote?.etag ?? null,
    pending: row.pending,
    conflict: row.conflict,
  };
}

async function main() {
  const journal = params.get('journal');
  if (journal) {
    await probe('sync-cycle', () => syncCycle(journal));
    return;
  }
  report('start', { role, run, visibility: document.visibilityState });
  await probe('network', network);
  await probe('database', database);
  await probe('digest', digest);
  await probe('webp', webp);
  await probe('png', png);
  await probe('locks', locks);
  document.addEventListener('visibilitychange', () => report('visibility', { state: document.visibilityState, hidden: document.hidden }));
  if (params.get('hide') === '1') {
    try {
      await globalThis.native.invoke('hide_studio', {});
      report('hide', { ok: true });
    } catch (error) {
      report('hide', { error: failure(error) });
    }
  }
  report('done', { role });
}

main().catch((error) => report('failed', { error: failure(error) }));
