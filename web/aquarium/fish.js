// The fish swimming in the tank, drawn and catalog alike: the live fish kept
// in step with the wanted list (one reconciliation at a time), and the
// wakes they leave.
import { catalogCapacity, wantedCatalogFish } from './catalog-plan.js';
import { fishLight } from './light-presets.js';
import { spawnSlot, wantedFish } from './fish-plan.js';
import { fishWake, wakeMemo } from './pointer.js';

const noop = () => {};
const nextFrame = () => new Promise((done) => requestAnimationFrame(() => done()));

// The drawn fish first, so their slots do not move when catalog fish come
// and go; then the roster's catalog fish, as many as the tier holds.
function wantedEntries(state) {
  return [...wantedFish(state.drawFish), ...wantedCatalogFish(state.roster, catalogCapacity(state.tier))];
}

// tank: the record of parts (state, U, inkWater, school, skins,
// catalogSkins and ink are read when used); ripple(point, strong, source):
// the tank's ripple.
export function createDrawnFish(tank, ripple) {
  // key → {fish, texture, signature, skins}
  const live = new Map();
  // key → signature of a fish whose skin could not be made. It is reported
  // once and then left out until it changes, so one corrupt record never
  // keeps the other fish out of the tank.
  const broken = new Map();
  const wakes = new Map();
  let jobs = Promise.resolve();

  const skinsOf = (entry) => (entry.catalog ? tank.catalogSkins : tank.skins);

  function prepare(entry) {
    const skins = skinsOf(entry);
    if (entry.catalog && !entry.body) return Promise.reject(new Error(`Unknown fish preset: ${entry.preset}`));
    if (!skins) return Promise.reject(new Error(`Texture not loaded for species: ${entry.speciesId}`));
    return Promise.resolve().then(() => skins.prepare(entry.record));
  }

  function removeLive(key, entry) {
    tank.ink?.remove(entry.fish);
    tank.school.remove(entry.fish);
    wakes.delete(entry.fish);
    entry.skins?.dispose(entry.texture);
    live.delete(key);
  }

  async function reconcileNow() {
    const { state, skins, school } = tank;
    const wanted = wantedEntries(state);
    state.wanted = wanted.length;
    if (!skins || !school) return live.size;
    const wantedByKey = new Map(wanted.map((e) => [e.key, e]));
    for (const key of broken.keys()) if (!wantedByKey.has(key)) broken.delete(key);
    const changed = wanted.filter((e) => live.get(e.key)?.signature !== e.signature && broken.get(e.key) !== e.signature);
    const results = await Promise.allSettled(changed.map(prepare));
    const prepared = new Map();
    let firstError = null;
    let catalogFailed = false;
    changed.forEach((e, k) => {
      const r = results[k];
      if (r.status === 'fulfilled') {
        prepared.set(e.key, r.value);
        broken.delete(e.key);
      } else {
        broken.set(e.key, e.signature);
        firstError ??= r.reason;
        catalogFailed ||= e.catalog === true;
      }
    });
    // A catalog fish whose skin fails leaves the whole tank as it was.
    if (catalogFailed) {
      for (const e of changed) if (prepared.has(e.key)) skinsOf(e)?.dispose(prepared.get(e.key));
      throw firstError;
    }
    for (const [key, entry] of live) {
      const want = wantedByKey.get(key);
      // A fish whose new drawing failed keeps swimming as it was.
      if (want?.signature === entry.signature || (want && !prepared.has(key))) continue;
      removeLive(key, entry);
    }
    for (let i = 0; i < wanted.length; i++) {
      const e = wanted[i];
      const skin = prepared.get(e.key);
      if (live.has(e.key) || !skin) continue;
      const slot = spawnSlot(i, e.small, state.tier, state.bounds, state.volume.level);
      const fish = school.add({ entry: e, skin, slot, inkWater: tank.inkWater, light: fishLight(state.scene), waterHue: tank.U.waterHue.value });
      live.set(e.key, { fish, texture: skin, signature: e.signature, skins: skinsOf(e), catalog: e.catalog === true });
      if (!e.catalog) tank.ink?.register(fish, skin);
      if (i % 4 === 3) await nextFrame();
    }
    if (firstError) throw firstError;
    return live.size;
  }

  return {
    get count() {
      return live.size;
    },
    // How many of the swimming fish are catalog fish.
    get catalogCount() {
      let n = 0;
      for (const entry of live.values()) if (entry.catalog) n++;
      return n;
    },
    // The catalog fish swimming: roster id, skin name and head, for the
    // tank's report.
    catalogFish() {
      const out = [];
      for (const { fish, texture, catalog } of live.values()) {
        if (catalog) out.push({ id: fish.rosterId, skin: texture?.texture?.name ?? null, head: tank.school.head(fish).toArray?.() ?? null });
      }
      return out;
    },
    // Wanted fish left out because their skin could not be made.
    get skipped() {
      return broken.size;
    },
    // Jobs run one after another; a failed job does not stop later ones.
    reconcile() {
      const job = jobs.then(reconcileNow);
      jobs = job.catch(noop);
      return job;
    },
    // Weak ripples where fish break the surface or brush a side wall.
    update() {
      const { school, state, U } = tank;
      if (!school) return;
      const now = U.clockTime.value;
      for (const { fish } of live.values()) {
        const head = school.head(fish);
        let memo = wakes.get(fish);
        if (!memo) wakes.set(fish, (memo = wakeMemo()));
        const source = fishWake(head, memo, state.volume.level, state.volume.halfWidth, now, school.atCatGlass(fish));
        if (source) ripple(head, false, source);
      }
    },
    dispose() {
      for (const { fish, texture, skins } of live.values()) {
        tank.ink?.remove(fish);
        tank.school?.remove(fish);
        skins?.dispose(texture);
      }
      live.clear();
      wakes.clear();
      broken.clear();
    },
  };
}
