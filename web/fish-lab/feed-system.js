// Feeding: glowing pellets splash into the surface, sink with a sway and lie
// on the sand for a while; fish sense them, claim them (the closest fish
// first, so a school spreads out), swim to where a pellet will be, bite and
// sparkle, and after a meal stay contented for a while. How much faster a
// feeding fish swims is the school's feeding pace, which reads the fields
// written here (feedTarget, feedPellet, happy) and the two pace factors.
// The parts live in feed-system/: the pellets, the splash of bubbles and
// sparks, the fish at the food and the point cloud that draws them.
//
// Exports
//   FOOD_LIMIT, FX_LIMIT, REST_TIME, BOOST_TIME, FEED_SPEED, HAPPY_SPEED
//   createFeedSystem(scene, {bounds, ground, waterSim, onEat, random})
//     → {dropFood(x, z), update(dt, fish, level), foodCount(), setPixels(h), setBrightness(b)}
import { createFeeding } from './feed-system/feeding.js';
import { createPellets } from './feed-system/pellets.js';
import { buildPoints, fillPoints } from './feed-system/points.js';
import { createSplash } from './feed-system/splash.js';

export { BOOST_TIME, FEED_SPEED, FOOD_LIMIT, FX_LIMIT, HAPPY_SPEED, REST_TIME } from './feed-system/tuning.js';

const usable = (dt) => Number.isFinite(dt) && dt > 0;

// scene: where the points go (may be null); bounds: the school's live swim
// bounds; ground(x, z): the sand height; waterSim.drop(x, z, radius,
// strength) → false when the water refuses the splash; onEat(fish, position)
// is optional; random: the generator (Math.random by default).
export function createFeedSystem(scene, { bounds, ground, waterSim, onEat = null, random = Math.random } = {}) {
  const rng = typeof random === 'function' ? random : Math.random;
  let clock = 0;
  let level = Number.isFinite(bounds?.maxY) ? bounds.maxY + 0.22 : 0;
  const pellets = createPellets({ bounds, ground, waterSim, level: () => level, rng });
  const splash = createSplash(bounds, rng);
  const feeding = createFeeding({ pellets, splash, bounds, onEat, rng });
  const draw = buildPoints();
  scene?.add?.(draw.points);

  function update(dt, fish, waterLevel) {
    if (Number.isFinite(waterLevel)) level = waterLevel;
    if (!usable(dt)) return;
    const t0 = clock;
    clock += dt;
    pellets.step(dt, t0, clock);
    splash.step(dt, level);
    feeding.step(fish, dt, clock);
    fillPoints(draw, pellets.list, splash.list);
  }

  return Object.freeze({
    dropFood: pellets.drop,
    update,
    foodCount: () => pellets.list.length,
    setPixels(height) {
      if (Number.isFinite(height) && height > 0) draw.uniforms.uPixels.value = height;
    },
    setBrightness(value) {
      if (Number.isFinite(value) && value >= 0) draw.uniforms.uBrightness.value = value;
    },
    // What the tests and the tank report look at.
    inspect: () => ({
      pellets: pellets.list.map((p) => ({ x: p.position.x, y: p.position.y, z: p.position.z, entered: p.entered, rest: p.rest, size: p.size })),
      particles: splash.list.length,
      brightness: draw.uniforms.uBrightness.value,
      drawn: draw.points.geometry.drawRange.count,
    }),
    points: draw.points,
    dispose() {
      draw.points.removeFromParent();
      draw.points.geometry.dispose();
      draw.points.material.dispose();
    },
  });
}
