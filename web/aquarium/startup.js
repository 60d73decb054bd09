// The tank's start-up. Under software GL and on slow drivers every program
// costs a compile, and every program's first draw into each kind of target
// costs more, so the tank does not wait for all of them: the first frame
// draws only the water, the glass panes it is seen through, the sand and
// the room behind them, straight from programs compiled without blocking,
// and without the room's reflections. Once that frame is on the screen the
// room is captured and everything else (the rest of the shell, effects,
// fish, decor, the side mirrors and the post-processing) is compiled the
// same way; meanwhile the first picture is drawn again only about once a
// second, since every frame of software GL holds the page for long, and
// all of it comes in together once its programs are ready.
//
// Until then the drawing buffer is smaller (START_BUFFER_PIXELS); the full
// frame is drawn at the full size, in the same task as the resize, so no
// cleared canvas reaches the screen.
//
// The first frame's parts are marked on layers of their own, so what the
// camera sees during start-up is chosen by layer mask alone and nothing
// else about the parts (their visibility, which the tier decides) is
// touched.
import { Vector2 } from 'three';
import { MAX_BUFFER_PIXELS, START_BUFFER_PIXELS } from './render-size.js';
import { LAYER_OPTICS } from './shell.js';

// A part of the first frame on the plain layer is seen in the refraction
// pass and the final pass; one on the optics layer only in the final pass.
export const LAYER_FIRST = 8;
export const LAYER_FIRST_OPTICS = 9;

// How long one slice of the remaining compiles may hold the page.
const SLICE_MS = 300;
// While the rest compiles, the first picture is drawn again this often.
export const ARRIVING_REDRAW_MS = 1000;

// What the first frame shows: names of the shell's and the water effects'
// parts, looked up in the tank's objects.
export const FIRST_PARTS = Object.freeze(['backdrop', 'rear-panel', 'side-panel', 'open-water', 'sand', 'glass-front', 'glass-back', 'water-surface']);

function markFirst(root) {
  root.traverse((object) => {
    object.layers.enable(object.layers.isEnabled(LAYER_OPTICS) ? LAYER_FIRST_OPTICS : LAYER_FIRST);
  });
}

// The objects among `roots` whose names are first parts (each with its
// subtree).
export function firstParts(roots) {
  const found = [];
  for (const root of roots) {
    root.traverse((object) => {
      if (FIRST_PARTS.includes(object.name) && !found.some((f) => isInside(object, f))) found.push(object);
    });
  }
  return found;
}

function isInside(object, ancestor) {
  for (let o = object; o; o = o.parent) if (o === ancestor) return true;
  return false;
}

// Asks for the programs of every drawable under `root` that is shown now:
// for the screen, and for render targets too when the refraction pass and
// the side mirrors draw it (three tone-maps only on the screen, so the
// programs differ); with the scene's lights as a full frame sees them.
// Returns the promises that settle once they have linked: they link in
// parallel where the context can (KHR_parallel_shader_compile) and their
// status is only asked once they are done.
function compileRoot(renderer, scene, camera, root, target) {
  const drawables = [];
  root.traverseVisible((object) => {
    if (object.material && (object.isMesh || object.isPoints || object.isLine || object.isSprite)) drawables.push(object);
  });
  const previous = renderer.getRenderTarget();
  const mask = camera.layers.mask;
  camera.layers.set(0);
  camera.layers.enable(LAYER_OPTICS);
  const pending = [];
  try {
    renderer.setRenderTarget(target);
    for (const object of drawables) if (object.layers.isEnabled(0)) pending.push(renderer.compileAsync(object, camera, scene));
    renderer.setRenderTarget(null);
    for (const object of drawables) pending.push(renderer.compileAsync(object, camera, scene));
  } finally {
    camera.layers.mask = mask;
    renderer.setRenderTarget(previous);
  }
  return pending;
}

// Issues the compiles of `roots` a slice of at most `sliceMs` at a time,
// giving the page back between slices, so the frames already drawing go on
// while the shader sources are generated and handed over.
async function compileInSlices(renderer, scene, camera, roots, target, sliceMs) {
  const pending = [];
  let next = 0;
  while (next < roots.length) {
    await new Promise((done) => setTimeout(done, 0));
    const until = performance.now() + sliceMs;
    do pending.push(...compileRoot(renderer, scene, camera, roots[next++], target));
    while (next < roots.length && performance.now() < until);
  }
  await Promise.all(pending);
}

// The scene cut into small subtrees for slicing: the children of the
// scene's top groups.
function sliceRoots(scene) {
  return scene.children.flatMap((child) => (child.children.length > 0 && !child.isMesh ? child.children : [child]));
}

function settler() {
  const slot = { settled: false, settle: null, promise: null };
  slot.promise = new Promise((done) => {
    slot.settle = () => {
      slot.settled = true;
      done();
    };
  });
  return slot;
}

// tank: the record of parts (stage, lights, shell, fx, water, environment);
// resize() sizes the drawing buffer and the targets after state.bufferPixels.
// Returns the start-up's state: `phase` is "compiling" (nothing may be drawn
// yet), "first" (only the first parts), "arriving" (the first frame is
// shown and the rest compiles) or "full"; the loop asks `drawable()`
// whether to draw now, the frame asks `layers` for the camera's masks.
export function createStartup(tank, resize) {
  const { renderer, scene, camera } = tank.stage;
  const first = firstParts([tank.shell.shell, tank.shell.world]);
  for (const part of first) markFirst(part);
  tank.lights.group.traverse((object) => {
    if (object.isLight) {
      object.layers.enable(LAYER_FIRST);
      object.layers.enable(LAYER_FIRST_OPTICS);
    }
  });

  let phase = 'compiling';
  let failed = null;
  // The drawing buffer's size and the time of the last drawn frame: while
  // the rest arrives, a frame is drawn only when a resize has cleared the
  // canvas, or now and then, so a frame the compositor missed is put up
  // again.
  const drawnSize = { width: 0, height: 0, at: 0 };
  const bufferSize = () => renderer.getDrawingBufferSize?.(new Vector2()) ?? null;
  let fullDue = false;
  // The frames the two signals came after, and how many programs the
  // renderer held at each.
  const signalled = { first: null, full: null };
  const programs = { first: null, full: null };
  const programCount = () => renderer.info?.programs?.length ?? null;
  const firstSignal = settler();
  const fullSignal = settler();

  const start = {
    get phase() {
      return phase;
    },
    drawable() {
      if (phase === 'compiling') return false;
      if (phase !== 'arriving') return true;
      if (performance.now() - drawnSize.at >= ARRIVING_REDRAW_MS) return true;
      const size = bufferSize();
      return size !== null && (size.x !== drawnSize.width || size.y !== drawnSize.height);
    },
    // The masks of the refraction pass and of the final pass, or null when
    // every layer is seen as usual.
    layers() {
      if (phase !== 'first' && phase !== 'arriving') return null;
      return { body: 1 << LAYER_FIRST, all: (1 << LAYER_FIRST) | (1 << LAYER_FIRST_OPTICS) };
    },
    // True once, for the first frame that shows every part: the shadows and
    // both side mirrors are drawn afresh on it, at the full buffer size.
    takeFullDue() {
      const due = fullDue;
      fullDue = false;
      if (due && tank.state.bufferPixels !== MAX_BUFFER_PIXELS) {
        tank.state.bufferPixels = MAX_BUFFER_PIXELS;
        resize();
      }
      return due;
    },
    // After every drawn frame. A signal settles on the next animation
    // frame, when the browser has taken the drawn one to the screen.
    drawn() {
      const size = bufferSize();
      if (size) Object.assign(drawnSize, { width: size.x, height: size.y });
      drawnSize.at = performance.now();
      if (signalled.first === null) {
        signalled.first = tank.state.frame;
        programs.first = programCount();
        requestAnimationFrame(firstSignal.settle);
      }
      if (phase === 'full' && !fullDue && signalled.full === null) {
        signalled.full = tank.state.frame;
        programs.full = programCount();
        requestAnimationFrame(fullSignal.settle);
      }
    },
    // Whether the first frame has been handed to the screen.
    get firstShown() {
      return firstSignal.settled;
    },
    whenFirst: firstSignal.promise,
    whenFull: fullSignal.promise,
    inspect: () => ({
      phase,
      firstFrame: signalled.first,
      fullFrame: signalled.full,
      programs: { ...programs },
      failed: failed === null ? null : String(failed),
    }),
  };

  const target = tank.water.refraction;
  tank.state.bufferPixels = START_BUFFER_PIXELS;
  resize();
  const ready = (async () => {
    await Promise.all(first.flatMap((part) => compileRoot(renderer, scene, camera, part, target)));
    phase = 'first';
    tank.loop.schedule();
    // The rest is asked for once the first picture is on the screen.
    await firstSignal.promise;
    phase = 'arriving';
    await new Promise((done) => setTimeout(done, 0));
    if (tank.environment) scene.environment = tank.environment.capture();
    await compileInSlices(renderer, scene, camera, sliceRoots(scene), target, SLICE_MS);
    phase = 'full';
    fullDue = true;
    tank.loop.schedule();
  })();
  ready.catch((error) => {
    // A program that cannot compile reports itself when drawn; the tank
    // draws everything as usual then.
    failed = error;
    phase = 'full';
    fullDue = true;
    tank.loop.schedule();
  });
  return start;
}
