// The tank's decor slot: the decor scene in the tank's world, fed with the
// decor items and drawn plants, fitted to the giant tank, and the fish
// obstacles refreshed after every change and every finished load.
import { createDecorScene } from '../decor-3d.js';
import { FIT_PASSES, fitPass, needsFit } from './decor-fit.js';

// tank: the record of parts (stage, U, shell, state; school read when used).
export function createTankDecor(tank) {
  const { state } = tank;
  const scene = createDecorScene(tank.stage.scene, tank.U, tank.shell.ground, () => refresh(null), { translationCache: true });

  function boxesOf(obstacles) {
    return new Map(obstacles.map((o) => [o.id, o.box]));
  }

  // Shows the current items (the puff on the first placement only) and
  // hands the fish what they must steer around.
  function refresh(puff) {
    const items = [...state.decorItems, ...state.plants];
    let shown = items;
    let obstacles = scene.set(shown, puff);
    if (needsFit(state)) {
      for (let pass = 0; pass < FIT_PASSES; pass++) {
        const next = fitPass(items, shown, boxesOf(obstacles), state.volume);
        if (!next) break;
        shown = next;
        obstacles = scene.set(shown, null);
      }
    }
    state.decorObstacles = obstacles;
    tank.school?.setObstacles(obstacles);
    return obstacles;
  }

  return {
    scene,
    refresh,
    // A new volume: the scene follows the tank scale, then the fit and
    // the obstacles are redone for it.
    setTankScale(scale) {
      scene.setTankScale(scale);
      return refresh(null);
    },
    update: (dt, lightScene) => scene.update(dt, lightScene),
    previewDrag: (id, pose) => scene.previewDrag(id, pose),
    pick: (ray) => scene.pick(ray),
    whenReady: () => scene.whenReady(),
    inspect: () => scene.inspect(),
    dispose: () => scene.dispose(),
  };
}
