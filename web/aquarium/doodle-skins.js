// The catalog fish's skins: the doodle drawing of the species and variant,
// mapped to the part of the texture the drawing covers.
import { doodleTexture } from '../game/doodle-texture.js';

const SKIN_W = 512;
const SKIN_H = 360;

// Height over width of the drawn part of a 512 × 360 doodle texture.
export function uvAspect([u0, v0, u1, v1]) {
  const width = (u1 - u0) * SKIN_W;
  const height = (v1 - v0) * SKIN_H;
  return width > 0 && height > 0 ? height / width : SKIN_H / SKIN_W;
}

export const doodleSkins = Object.freeze({
  async prepare(record) {
    const texture = await doodleTexture(record.species, record.variant);
    const uvBounds = texture.userData.uvBounds;
    return { texture, uvBounds, aspect: uvAspect(uvBounds) };
  },
  dispose: (skin) => skin?.texture?.dispose?.(),
});
