// The scene's answers as the controller may trust them: a page point only
// as two finite fractions, a glass point only as three finite numbers, and
// none where the scene could not say.
import { finitePair } from './rules.js';

export function pageFractions(project) {
  return (p) => {
    if (!p) return null;
    try {
      return finitePair(project(p));
    } catch {
      return null;
    }
  };
}

export function frontPoint(unprojectFront) {
  return (f) => {
    const p = unprojectFront(f);
    return p && Number.isFinite(p.x) && Number.isFinite(p.y) && Number.isFinite(p.z) ? p : null;
  };
}
