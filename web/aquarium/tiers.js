// Tank tiers and the volume, visibility and swim bounds that follow from a
// tier and view. Pure: no three.js, no DOM, so node tests it directly.

// The mini tank is the base box every shader works in: the one place its
// size is written.
export const BASE = Object.freeze({ width: 4.6, depth: 4.6, height: 8.74, level: 7.96 });

export const TIERS = Object.freeze({
  mini: Object.freeze({ width: BASE.width, depth: BASE.depth, height: BASE.height }),
  large: Object.freeze({ width: 7.6, depth: 4.6, height: 6.8 }),
  wallpaper: Object.freeze({ width: 17.8, depth: 7.6, height: 6.6 }),
});

const DEG = Math.PI / 180;
// Immersive camera: eye distance, field of view and downward pitch.
export const IMMERSIVE = Object.freeze({ eyeZ: 8.8, fovHalf: 19 * DEG, pitch: 5.5 * DEG, fov: 38 });

export function isTier(tier) {
  return typeof tier === 'string' && Object.hasOwn(TIERS, tier);
}

// The immersive view exists only for the giant tank.
export function viewFor(tier, viewMode) {
  return tier === 'wallpaper' && viewMode === 'immersive' ? 'immersive' : 'orbit3d';
}

// The giant tank seen from outside, with its own optics and framing.
export function isGiantOrbit(tier, view) {
  return tier === 'wallpaper' && view !== 'immersive';
}

export function hasTabletop(tier, view) {
  return tier !== 'mini' && view !== 'immersive';
}

// Width that fills the screen from the immersive eye at this aspect.
export function immersiveWidth(aspect) {
  const t = Math.tan(IMMERSIVE.fovHalf);
  const span = (2 * (IMMERSIVE.eyeZ + TIERS.wallpaper.depth / 2) * t * aspect) / (Math.cos(IMMERSIVE.pitch) - t * Math.sin(IMMERSIVE.pitch));
  return Math.max(TIERS.wallpaper.width, span * 1.18);
}

// Dimensions, shell scale and lamp placement of a tier in a view.
export function tankVolume(tier, view, aspect = 1) {
  const size = TIERS[tier];
  const width = view === 'immersive' ? immersiveWidth(aspect) : size.width;
  const { depth, height } = size;
  const scale = Object.freeze({ x: width / BASE.width, y: height / BASE.height, z: depth / BASE.depth });
  const tabletop = hasTabletop(tier, view);
  return Object.freeze({
    width,
    depth,
    height,
    level: (BASE.level * height) / BASE.height,
    halfWidth: width / 2,
    halfDepth: depth / 2,
    scale,
    // The overhead emitter with a tabletop, else the rail on the rear top edge.
    lampY: tabletop ? (BASE.height + 0.75) * scale.y : (BASE.height + 0.092) * scale.y,
    lampZ: tabletop ? 0 : (-BASE.depth / 2 + 0.22) * scale.z,
    mirrorX: width / 2,
  });
}

// Which parts of the shell show in a tier and view.
export function visibility(tier, view) {
  const immersive = view === 'immersive';
  return Object.freeze({
    base: !immersive,
    rearPanel: tier !== 'wallpaper' && !immersive,
    sidePanels: tier === 'mini' && !immersive,
    openWater: immersive,
    sandEdges: !immersive,
    lampRail: tier === 'mini' && !immersive,
    tabletop: hasTabletop(tier, view),
    backdrop: hasTabletop(tier, view),
    glass: !immersive,
  });
}

// The bed is widened a little in the immersive view so no gap shows at the sides.
export function sandScale(view) {
  return view === 'immersive' ? 1 / (1 - 0.03 / BASE.width) : 1;
}

export function orbitOptics(tier, view) {
  return isGiantOrbit(tier, view) ? 1 : 0;
}

// Renderer clear colour: the desk room with a tabletop, else black; only the
// mini tank is see-through.
export function clearColor(tier, view) {
  return Object.freeze({ color: hasTabletop(tier, view) ? 0x172c32 : 0x000000, alpha: tier === 'mini' ? 0 : 1 });
}

export function orbitDistanceLimits(volume, view) {
  if (view === 'immersive') return Object.freeze({ min: 0.65, max: 90 });
  const min = Math.hypot(volume.halfWidth + 0.3, volume.height * 0.54 + 0.32, volume.halfDepth + 0.14) + 0.42;
  return Object.freeze({ min, max: Math.max(42, 2 * min) });
}

// The school's swim box. sandPeak is the highest ground height in base units.
export function swimBounds(volume, tier, view, aspect, sandPeak) {
  const immersive = view === 'immersive';
  const giant = isGiantOrbit(tier, view);
  const inset = giant ? 2.1 : 0.18;
  const halfSwim = immersive
    ? Math.min(volume.halfWidth - 0.7, (IMMERSIVE.eyeZ + 0.2) * Math.tan(IMMERSIVE.fovHalf) * aspect * 0.94)
    : volume.halfWidth - inset;
  return Object.freeze({
    minX: -halfSwim,
    maxX: halfSwim,
    minY: Math.max(giant ? 1.18 : 0.57, sandPeak * volume.scale.y + 0.08),
    maxY: volume.level - (giant ? 1.05 : 0.27),
    minZ: -volume.halfDepth + (immersive ? 0.65 : inset),
    maxZ: immersive ? 1.15 : volume.halfDepth - inset,
  });
}

// Swim bounds before the first presentation.
export const INITIAL_BOUNDS = Object.freeze({ minX: -2.12, maxX: 2.12, minY: 0.98, maxY: 7.74, minZ: -2.12, maxZ: 2.12 });

// Key light shadow box half extents per volume.
export function shadowBox(volume) {
  return Object.freeze({ halfX: Math.max(6.8, volume.halfWidth + 2.5), halfY: 5.2 });
}
