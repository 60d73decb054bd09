// The 3D bottle module, when this page can have it: WebGL 2 must answer
// (the probe's context is given back at once, since a process keeps only
// 16 live contexts) and the module must load. Any failure is null, and the
// board shows its 2D bottles.
const importBottles = () => import('../ink-bottles-3d.js');

function hasWebGL2(doc) {
  const canvas = doc?.createElement?.('canvas');
  const gl = canvas?.getContext?.('webgl2') ?? null;
  if (!gl) return false;
  gl.getExtension?.('WEBGL_lose_context')?.loseContext();
  return true;
}

// `load` stands in for the module's import in tests.
export async function loadBottle3D({ doc = globalThis.document, load = importBottles } = {}) {
  try {
    if (!hasWebGL2(doc)) return null;
    const module = await load();
    const usable = typeof module?.createBottleThumbCache === 'function' && typeof module?.mountBottleSpotlight === 'function';
    return usable ? module : null;
  } catch {
    return null;
  }
}
