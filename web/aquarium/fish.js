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
  const wakes = new Map();
  let jobs = Promise.resolve();

  async function reconcileNow() {
    const { state, skins, school } = tank;
    const wanted = wantedFish(state.drawFish);
    state.wanted = wanted.length;
    if (!skins || !school) return live.size;
    const changed = wanted.filter((e) => live.get(e.key)?.signature !== e.signature);
    const results = await Promise.allSettled(changed.map((e) => skins.prepare(e.record)));
    const failed = results.find((r) => r.status === 'rejected');
    if (failed) {
      for (const r of results) if (r.status === 'fulfilled') skins.dispose(r.value);
      throw failed.reason;
    }
    const prepared = new Map(changed.map((e, k) => [e.key, results[k].value]));
    const wantedByKey = new Map(wanted.map((e) => [e.key, e]));
    for (const [key, entry] of live) {
      if (wantedByKey.get(key)?.signature === entry.signature) continue;
      tank.ink?.remove(entry.fish);
      school.remove(entry.fish);
      wakes.delete(entry.fish);
      skins.dispose(entry.texture);
      live.delete(key);
    }
    for (let i = 0; i < wanted.length; i++) {
      const e = wanted[i];
      if (live.has(e.key)) continue;
      const skin = prepared.get(e.key);
      const slot = spawnSlot(i, e.small, state.tier, state.bounds, state.volume.level);
      const fish = school.add({ entry: e, skin, slot, inkWater: tank.inkWater, light: fishLight(state.scene), waterHue: tank.U.waterHue.value });
      live.set(e.key, { fish, texture: skin, signature: e.signature });
      tank.ink?.register(fish, skin);
      if (i % 4 === 3) await nextFrame();
    }
    return live.size;
  }

  return {
    get count() {
      return live.size;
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
    },
  };
}
