// The brass plate's code of an ink bottle: "T" + tier + " · " + an English
// word, the kind for the high inks, the tier's for the others. The 3D
// cabinet and the 2D gallery both label their bottles with it.
const HIGH_WORDS = Object.freeze({
  prism: 'PRISM',
  nebula: 'NEBULA',
  soulflame: 'SOULFLAME',
  thunder: 'THUNDER',
  ice: 'GLACIER',
  sakura: 'SAKURA',
  bubble: 'BUBBLES',
  coin: 'FORTUNE',
  firefly: 'FIREFLY',
});
const TIER_WORDS = Object.freeze({ 1: 'PEARL', 2: 'NEON', 3: 'STAR', 4: 'GLITTER' });

export function plateCode(ink) {
  const word = ink.tier >= 5 ? HIGH_WORDS[ink.style] : TIER_WORDS[ink.tier];
  return `T${ink.tier} · ${word}`;
}
