// What the tank reports of itself to the page and the tests: its state, the
// renderer's counters and the shared uniforms.
import { uniformValues } from './uniforms.js';

export function tankReport(tank) {
  const { state, stage, U } = tank;
  const { renderer, camera, controls } = stage;
  const info = renderer.info;
  const { volume } = state;
  return {
    tier: state.tier,
    view: state.view,
    coverage: state.coverage,
    viewMode: state.viewMode,
    scene: state.scene,
    budget: tank.loop.budget,
    sleeping: state.sleeping,
    contextLost: state.contextLost,
    attached: tank.rig.atCatCorner,
    frame: state.frame,
    startup: tank.startup?.inspect() ?? null,
    clock: U.clockTime.value,
    ripples: state.ripples,
    foodDrops: state.foodDrops,
    food: tank.food ? { pellets: tank.food.foodCount(), brightness: tank.food.inspect().brightness } : null,
    fxBrightness: state.fxBrightness,
    postProcessing: tank.post !== null,
    fish: { count: tank.fish.count, catalog: tank.fish.catalogCount, wanted: state.wanted, skipped: tank.fish.skipped, catalogFish: tank.fish.catalogFish() },
    ink: tank.ink?.counts() ?? null,
    decor: { items: state.decorItems.length, plants: state.plants.length, puff: state.decorPuff, drag: state.dragPreview },
    // What the decor scene shows and how many obstacles the fish have.
    decorScene: { obstacles: state.decorObstacles.length, objects: tank.decor?.inspect() ?? [] },
    pointer: state.fishPointer,
    bounds: state.bounds,
    volume: { width: volume.width, depth: volume.depth, height: volume.height, level: volume.level },
    camera: { position: camera.position.toArray(), target: controls.target.toArray(), fov: camera.fov, far: camera.far, aspect: camera.aspect },
    pixelRatio: renderer.getPixelRatio(),
    renderer: {
      calls: info.render.calls,
      triangles: info.render.triangles,
      points: info.render.points,
      programs: info.programs?.length ?? 0,
      textures: info.memory.textures,
      geometries: info.memory.geometries,
    },
    uniforms: uniformValues(U),
  };
}
