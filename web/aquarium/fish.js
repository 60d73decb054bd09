// The drawn fish swimming in the tank: the live fish kept in step with the
// wanted list (one reconciliation at a time), and the wakes they leave.
import { fishLight } from './light-presets.js';
import { spawnSlot, wantedFish } from './fish-plan.js';
import { fishWake } from './pointer.js';

const noop = () => {};
const nextFrame = () => new Promise((done) => requestAnimationFrame(() => done()));

// tank: the record of parts (state, U, inkWater, school, skins and ink are
// read when used); ripple(point, strong, source): the tank's ripple.
export function createDrawnFish(tank, ripple) {
  // key → {fish, texture, signature}
  const live = new Map();
  // key → signature of a drawing whose skin could not be made. It is
  // reported once and then left out until it changes, so one corrupt
  // record never keeps the other fish out of the tank.
  const broken = new Map();
  const wakes = new Map();
  let jobs = Promise.resolve();

  async function reconcileNow() {
    const { state, skins, school } = tank;
    const wanted = wantedFish(state.drawFish);
    state.wanted = wanted.length;
    if (!skins || !school) return live.size;
    const wantedByKey = new Map(wanted.map((e) => [e.key, e]));
    for (const key of broken.keys()) if (!wantedByKey.has(key)) broken.delete(key);
    const changed = wanted.filter((e) => live.get(e.key)?.signature !== e.signature && broken.get(e.key) !== e.signature);
    const results = await Promise.allSettled(changed.map((e) => skins.prepare(e.record)));
    const prepared = new Map();
    let firstError = null;
    changed.forEach((e, k) => {
      const r = results[k];
      if (r.status === 'fulfilled') {
        prepared.set(e.key, r.value);
        broken.delete(e.key);
      } else {
        broken.set(e.key, e.signature);
        firstError ??= r.reason;
      }
    });
    for (const [key, entry] of live) {
      const want = wantedByKey.get(key);
      // A fish whose new drawing failed keeps swimming as it was.
      if (want?.signature === entry.signature || (want && !prepared.has(key))) continue;
      tank.ink?.remove(entry.fish);
      school.remove(entry.fish);
      wakes.delete(entry.fish);
      skins.dispose(entry.texture);
      live.delete(key);
    }
    for (let i = 0; i < wanted.length; i++) {
      const e = wanted[i];
      const skin = prepared.get(e.key);
      if (live.has(e.key) || !skin) continue;
      const slot = spawnSlot(i, e.small, state.tier, state.bounds, state.volume.level);
      const fish = school.add({ entry: e, skin, slot, inkWater: tank.inkWater, light: fishLight(state.scene), waterHue: tank.U.waterHue.value });
      live.set(e.key, { fish, texture: skin, signature: e.signature });
      tank.ink?.register(fish, skin);
      if (i % 4 === 3) await nextFrame();
    }
    if (firstError) throw firstError;
    return live.size;
  }

  return {
    get count() {
      return live.size;
    },
    // Wanted drawings left out because their skin could not be made.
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
        const { source, memo } = fishWake(head, wakes.get(fish) ?? null, state.volume.level, state.volume.halfWidth, now, school.atCatGlass(fish));
        wakes.set(fish, memo);
        if (source) ripple(head, false, source);
      }
    },
    dispose() {
      for (const { fish, texture } of live.values()) {
        tank.ink?.remove(fish);
        tank.school?.remove(fish);
        tank.skins?.dispose(texture);
      }
      live.clear();
      wakes.clear();
      broken.clear();
    },
  };
}
