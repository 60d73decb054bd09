// The tank's light scenes and everything a scene sets. Pure: colours are
// 24-bit RGB numbers, a tint that is dimmed carries its factor beside it.
import { deepFreeze } from '../lib/freeze.js';

const row = (room, low, high, led, sun, fill, hue, caustic, key, ambient, env, energy, exp, bloom) =>
  Object.freeze({ room, low, high, led, sun, fill, hue, caustic, key, ambient, env, energy, exp, bloom });

export const presets = Object.freeze({
  day: row(0x222f34, 0xcbeee0, 0x326f8f, 0xfff6e2, 0xfff2df, 0xb6dfee, 0x4bbca8, 0xfff3d4, 2.25, 1.15, 0.82, 1.15, 1.06, 0.14),
  sunset: row(0x261818, 0xe6ab74, 0x6d5254, 0xffcc94, 0xffad60, 0xa89ab2, 0x68968d, 0xffcf8f, 2.35, 0.78, 0.64, 1.15, 1.02, 0.18),
  night: row(0x0a1324, 0x2c527a, 0x0c1936, 0xa0daff, 0x82c4ff, 0x8c92d8, 0x2c8bb5, 0x94d4ff, 1.15, 0.52, 0.36, 0.94, 1.08, 0.22),
});

export const SCENES = Object.freeze(['day', 'sunset', 'night', 'off']);

export function isScene(scene) {
  return SCENES.includes(scene);
}

// Drawn fish are lit at this colour factor.
export function fishLight(scene) {
  return scene === 'off' ? 0.38 : 1.06;
}

// Everything setTheme applies, or null for an unknown scene. `off` keeps
// the night colours and dims every light.
export function themeSettings(scene) {
  if (!isScene(scene)) return null;
  const off = scene === 'off';
  const night = scene === 'night';
  const p = presets[off ? 'night' : scene];
  const s = {
    scene,
    lightTint: p.led,
    lightTintScale: 1,
    waterHue: p.hue,
    causticTint: p.caustic,
    panelLow: p.low,
    panelHigh: p.high,
    roomColor: p.room,
    envPower: p.env,
    environmentIntensity: p.env,
    ledStrength: p.energy,
    hemisphere: { color: p.fill, intensity: p.ambient },
    key: { color: p.sun, intensity: p.key },
    fill: { color: p.fill, intensity: night ? 0.7 : 0.54 },
    lamp: { color: p.led, intensity: night ? 9 : 13 },
    exposure: p.exp,
    bloom: p.bloom,
    fishLight: fishLight(scene),
    railEmitter: { color: 0xc8d6d8, emissive: p.led, intensity: 0.95 },
    tableEmitter: { color: p.led, scale: night ? 2.4 : 3.4 },
  };
  if (off) {
    Object.assign(s, {
      ledStrength: 0.14,
      envPower: 0.18,
      environmentIntensity: 0.28,
      lightTintScale: 0.22,
      hemisphere: { color: p.fill, intensity: 0.39 },
      key: { color: p.sun, intensity: 0.24 },
      fill: { color: p.fill, intensity: 0.22 },
      lamp: { color: p.led, intensity: 0 },
      railEmitter: { color: 0x425051, emissive: p.led, intensity: 0 },
      tableEmitter: { color: 0x263236, scale: 1 },
    });
  }
  return deepFreeze(s);
}
