// One ink's bottle for any view: the procedural bottle at once, swapped in
// place for the hand-made model when the ink has one and it loads (the
// group then emits "model-changed" so views can re-frame).
import * as THREE from 'three';
import { resolveInk, bottleKind } from './kinds.js';
import { bottleState } from './fill.js';
import { qualityOf } from './quality.js';
import { createProceduralBottle } from './procedural-bottle.js';
import { createGltfBottle } from './gltf-bottle.js';
import { sharedModels } from './models.js';

export function createBottle(inkOrId, options = {}, models = sharedModels) {
  const ink = resolveInk(inkOrId);
  const quality = qualityOf(options.quality);
  let state = bottleState(options);
  const group = new THREE.Group();
  group.name = `Bottle_${ink.id}`;
  group.userData.inkId = ink.id;
  group.userData.kind = bottleKind(ink);
  let disposed = false;

  const build = (template) => (template ? createGltfBottle(ink, template, state, quality) : createProceduralBottle(ink, state, quality));
  let body = build(models.ready(ink.id));
  group.userData.source = models.ready(ink.id) ? 'model' : 'procedural';
  group.add(body.object);

  if (models.has(ink.id) && !models.ready(ink.id)) {
    models.load(ink.id).then((template) => {
      if (disposed || !template) return;
      group.remove(body.object);
      body.dispose();
      body = build(template);
      group.add(body.object);
      group.userData.source = 'model';
      group.dispatchEvent({ type: 'model-changed' });
    });
  }

  const change = (patch) => {
    state = bottleState({ ...state, ...patch });
    body.setState(state);
  };

  return {
    ink,
    group,
    get bounds() {
      return body.bounds;
    },
    get state() {
      return { ...state };
    },
    setFillLevel: (fillLevel) => change({ fillLevel }),
    setEmptyKeepsake: (emptyKeepsake) => change({ emptyKeepsake: emptyKeepsake === true }),
    setLocked: (locked) => change({ locked: locked === true }),
    update(dt) {
      body.update(Math.max(0, Math.min(0.075, Number.isFinite(dt) ? dt : 0)));
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      group.removeFromParent();
      group.remove(body.object);
      body.dispose();
    },
  };
}
