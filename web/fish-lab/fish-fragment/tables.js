// Numbers and tables of the fish fragment program.
import { INK_BY_ID, INK_CATALOG } from '../ink-catalog.js';
import { INK_STYLE } from '../fx-config.js';

export const SHOULDER_KNEE = 0.74;

// Style codes as the palette texture stores them (row 2, green).
export const INK_STYLE_CODES = INK_STYLE;

// Body gains by tier 1..7 and the timing of the legacy paints.
const BODY_GAIN = Object.freeze([0.78, 0.58, 0.76, 0.74, 0.96, 0.92, 0.94]);
export const LEGACY_TIMING = Object.freeze({
  glowPeriod: 2.5,
  glowMinimum: 0.4,
  prismPeriod: 3,
  prismTurns: 1.6,
  haloGain: 0.37,
  haloRadius: 0.027,
  bodyScanSpeed: 7.2,
  bodyFlameSpeed: 11,
  bodyNebulaSpeed: 3.2,
});

const hexRgb = (hex) => {
  const n = parseInt(hex.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255].map((c) => Math.pow(c / 255, 2.2));
};

// Channel c lives in texture floor(c / 4), component c mod 4.
export const LEGACY_CHANNELS = Object.freeze(
  ['glow', 'pearl', 'starlight', 'sakura', 'prism', 'soulflame', 'nebula'].map((name, channel) => {
    const ink = INK_BY_ID[INK_CATALOG.legacyMap[name]];
    return Object.freeze({ name, channel, tier: ink.tier, gain: BODY_GAIN[ink.tier - 1], color: Object.freeze(hexRgb(ink.base)) });
  }),
);
