// The mipmap levels of a square RGBA byte image, made on the CPU, for a
// texture that hands the GPU every level instead of having it generate
// them. Each texel of a level is the mean of the four beneath it, as the
// GPU's own generation makes it; colour in the sRGB space is averaged as
// light (decoded, averaged, encoded again), as GL does for sRGB textures.

const decoded = Float64Array.from({ length: 256 }, (_, i) => {
  const c = i / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
});

function encoded(linear) {
  const c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * linear ** (1 / 2.4) - 0.055;
  return Math.max(0, Math.min(255, Math.round(c * 255)));
}

function halve(data, size, srgb) {
  const half = size >> 1;
  const out = new Uint8Array(half * half * 4);
  const row = size * 4;
  for (let y = 0; y < half; y++) {
    for (let x = 0; x < half; x++) {
      const a = (2 * y * size + 2 * x) * 4;
      const b = a + row;
      const o = (y * half + x) * 4;
      for (let c = 0; c < 4; c++) {
        out[o + c] =
          srgb && c < 3
            ? encoded((decoded[data[a + c]] + decoded[data[a + 4 + c]] + decoded[data[b + c]] + decoded[data[b + 4 + c]]) / 4)
            : (data[a + c] + data[a + 4 + c] + data[b + c] + data[b + 4 + c] + 2) >> 2;
      }
    }
  }
  return out;
}

// Every level from `data` itself (size x size) down to 1 x 1, each as
// {data, width, height}; null when size is not a power of two (the GPU's
// rounding of odd levels is its own).
export function mipChain(data, size, srgb) {
  if (!Number.isInteger(size) || size < 1 || (size & (size - 1)) !== 0 || data.length !== size * size * 4) return null;
  const levels = [{ data, width: size, height: size }];
  for (let s = size; s > 1; s >>= 1) levels.push({ data: halve(levels[levels.length - 1].data, s, srgb), width: s >> 1, height: s >> 1 });
  return levels;
}
