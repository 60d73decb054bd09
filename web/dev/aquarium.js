// Development page: the tank scene on its own, in the tier, view and light
// scene of the address query, e.g.
//   /dev/aquarium.html?tier=large&light=night&coverage=windowed&budget=60
//   /dev/aquarium.html?tier=wallpaper&view=immersive
//   /dev/aquarium.html?tier=mini&attached=1&page=transparent
// window.aquariumCheck exposes what the tests read; its tank is the handle
// (aquariumCheck.tank.setWaterTuning({ wave: 1 }) tries a tuning).
import { buildAquarium } from '/aquarium.js';

const query = new URLSearchParams(location.search);
const tier = query.get('tier') ?? 'mini';
const view = query.get('view') ?? 'orbit3d';
const light = query.get('light') ?? 'day';
const coverage = query.get('coverage') ?? 'windowed';
const budget = Number(query.get('budget') ?? 60);
const attached = query.get('attached') === '1';
// "transparent" leaves the page see-through (for the mini tank's corners).
const page = query.get('page') ?? 'dark';

Object.assign(document.documentElement.style, { margin: '0', height: '100%', background: page === 'transparent' ? 'transparent' : '#202428' });
Object.assign(document.body.style, { margin: '0', height: '100%', overflow: 'hidden', background: 'transparent' });
const host = document.getElementById('viewport');
Object.assign(host.style, { position: 'absolute', inset: '0' });

const ripples = [];
const picks = [];
const check = { ready: false, error: null, ripples, picks };
window.aquariumCheck = check;

try {
  const tank = buildAquarium(
    host,
    (r) => ripples.push(r),
    (id) => picks.push(id),
  );
  tank.setTheme(light);
  tank.setPresentation(tier, coverage, view);
  if (attached) tank.setMiniAttached(true);
  if (budget !== 60) tank.setRenderBudget(budget);
  Object.assign(check, {
    tank,
    inspect: () => tank.inspect(),
    frames: () => tank.inspect().frame,
    uniforms: () => tank.inspect().uniforms,
    info: () => tank.inspect().renderer,
    // Resolves once n more frames have been drawn.
    waitFrames(n = 1) {
      const goal = tank.inspect().frame + n;
      return new Promise((done) => {
        const poll = () => (tank.inspect().frame >= goal ? done(tank.inspect().frame) : requestAnimationFrame(poll));
        poll();
      });
    },
    // Loses and restores the WebGL context through the test extension.
    contextExtension() {
      const canvas = host.querySelector('canvas');
      return canvas.getContext('webgl2')?.getExtension('WEBGL_lose_context') ?? null;
    },
  });
  await tank.loaded;
  await tank.whenFullPicture();
  await check.waitFrames(2);
  check.ready = true;
} catch (e) {
  check.error = String(e?.stack ?? e);
  console.error(`aquarium dev page: ${check.error}`);
}
