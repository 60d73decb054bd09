// The decor's loads: each scanned kind's models, fetched once and shared by
// every object of that kind (a kind that fails is built procedurally from
// then on), and each drawn plant's image. An object is shown at once with
// what is at hand and rebuilt when its load lands.
import { attach, clearBodies } from './objects.js';
import { buildProcedural } from './procedural.js';
import { DRAWN_PLANT, hasRecipe } from './recipes.js';
import { buildScanned } from './scanned.js';

const noop = () => {};
const message = (error) => error?.message ?? String(error);

// library: the model library; materials: the decor's materials; live: the
// shown objects by id; remeasure(obj) after an object's bodies change;
// settled() once a load has ended (the obstacles may have changed); log.
export function createDecorLoads({ library, materials, live, remeasure, settled, log }) {
  const failedKinds = new Set();
  const readyModels = new Map();
  const pendingKinds = new Set();
  const loads = new Set();
  let disposed = false;

  function track(promise) {
    loads.add(promise);
    promise.finally(() => loads.delete(promise));
    return promise;
  }

  function scannedBody(kind) {
    const built = buildScanned(kind, readyModels.get(kind), materials);
    if (kind === 'red_rotala') built.emitters.length = 0;
    return built;
  }

  function modelsLanded(kind, models) {
    readyModels.set(kind, models);
    for (const obj of live.values()) {
      if (obj.kind !== kind || !obj.loading) continue;
      obj.loading = false;
      attach(obj, scannedBody(kind), false);
      remeasure(obj);
    }
  }

  function modelsFailed(kind, error) {
    failedKinds.add(kind);
    log(`[decor-3d] ${kind}:`, message(error));
    for (const obj of live.values()) {
      if (obj.kind !== kind || !obj.scan) continue;
      clearBodies(obj);
      obj.scan = false;
      obj.loading = false;
      attach(obj, buildProcedural(kind, materials), true);
      remeasure(obj);
    }
  }

  function requestKind(kind) {
    if (pendingKinds.has(kind)) return;
    pendingKinds.add(kind);
    const p = library.kind(kind).then(
      (models) => {
        if (!disposed) modelsLanded(kind, models);
      },
      (error) => {
        if (!disposed) modelsFailed(kind, error);
      },
    );
    track(
      p.finally(() => {
        pendingKinds.delete(kind);
        if (!disposed) settled();
      }),
    );
  }

  function loadPlant(obj) {
    track(
      obj.plant
        .load()
        .then((shown) => {
          if (shown && !obj.disposed) remeasure(obj);
        })
        .catch((error) => log('[decor-3d] drawn_plant:', message(error)))
        .finally(() => {
          if (!obj.disposed && !disposed) settled();
        }),
    );
  }

  // Gives a new object its first bodies and starts what it still needs.
  function dress(obj) {
    const { kind } = obj;
    if (kind === DRAWN_PLANT) loadPlant(obj);
    else if (hasRecipe(kind) && !failedKinds.has(kind)) {
      obj.scan = true;
      if (kind === 'red_rotala') attach(obj, buildProcedural(kind, materials), true);
      if (readyModels.has(kind)) attach(obj, scannedBody(kind), false);
      else {
        obj.loading = true;
        requestKind(kind);
      }
    } else attach(obj, buildProcedural(kind, materials), true);
  }

  return {
    dress,
    // Settles once the loads in flight have, failed or not.
    whenReady: () => Promise.all([...loads]).then(noop, noop),
    // Loads that land later change nothing.
    dispose() {
      disposed = true;
    },
  };
}
