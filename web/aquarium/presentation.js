// What the tank shows for a tier, view and light scene, and the cat-corner
// lock of the attached mini tank: the steps that reach across the parts.
import { framingKind } from './framing.js';
import { applyTheme } from './lights.js';
import { themeSettings } from './light-presets.js';
import { VIGNETTE_STRENGTH } from './post.js';
import { resizeTargets } from './sizing.js';
import { clearColor, isTier, orbitDistanceLimits, orbitOptics, sandScale, viewFor, visibility } from './tiers.js';
import { setUniform } from './uniforms.js';
import { applyVolume } from './volume.js';

const noop = () => {};

// The materials that see the room and the giant tank's optics: the glass
// panes and the water surface.
export function opticsMaterials(tank) {
  return [...tank.shell.glassMaterials, tank.fx.surfaceMaterial];
}

// On: the camera locks to the cat corner and the far-left optics, which
// would show through the front glass, hide. Off: both come back.
export function setCatCorner(tank, on) {
  if (!tank.rig.lockCatCorner(on)) return;
  tank.shell.setLeftOptics(!tank.rig.atCatCorner);
}

// An unknown tier is ignored; the coverage is only kept.
export function setPresentation(tank, tier, coverage, viewMode) {
  const { state, stage, shell, post } = tank;
  const { controls, renderer } = stage;
  if (!isTier(tier)) return;
  const view = viewFor(tier, viewMode);
  state.coverage = coverage;
  state.viewMode = viewMode;
  if (tier === state.tier && view === state.view) return;
  const tierChanged = tier !== state.tier;
  if (state.tier === 'mini' && tier !== 'mini') setCatCorner(tank, false);
  // Damping off for one update drops a pending rotation.
  controls.enableDamping = false;
  controls.update();

  state.tier = tier;
  state.view = view;
  const immersive = view === 'immersive';
  controls.enableRotate = !immersive;
  controls.enableZoom = !immersive;
  controls.enabled = !immersive;
  shell.show(visibility(tier, view), sandScale(view));
  for (const m of opticsMaterials(tank)) setUniform(m, 'orbitOptics', orbitOptics(tier, view));
  const cc = clearColor(tier, view);
  renderer.setClearColor(cc.color, cc.alpha);
  if (post) post.vignette.uniforms.strength.value = immersive ? 0 : VIGNETTE_STRENGTH;
  stage.setLabel(tank.text('tankInteraction'));
  state.desktopPointer = null;
  state.fishPointer = null;
  if (!immersive) tank.loop.setSleeping(false);

  applyVolume(tank);
  state.limits = orbitDistanceLimits(state.volume, view);
  controls.minDistance = state.limits.min;
  controls.maxDistance = state.limits.max;

  if (tierChanged) tank.fish.reconcile().catch(noop);
  resizeTargets(tank);
  tank.rig.setView(framingKind(tier, view), true);
  controls.enableDamping = !immersive;
}

// An unknown scene is ignored.
export function setTheme(tank, sceneName) {
  const s = themeSettings(sceneName);
  if (!s) return;
  const { stage, lights, shell, U, post } = tank;
  tank.state.scene = sceneName;
  applyTheme(s, {
    lights,
    U,
    scene: stage.scene,
    renderer: stage.renderer,
    railEmitter: shell.railEmitter,
    tableEmitter: shell.tableEmitter,
    bloom: post?.bloom,
  });
  tank.school?.setLight(s.fishLight, U.waterHue.value);
}
