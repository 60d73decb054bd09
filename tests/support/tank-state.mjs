// The tank state the host answers before anything has changed it, with its
// keys in the order the host writes them.
export const DEFAULT_TANK_STATE = Object.freeze({
  tier: 'mini',
  clickThrough: false,
  lightMode: 'day',
  revision: 0,
  centered: false,
  attached: false,
  wallpaperBacking: true,
  powerMode: 'auto',
  coverage: 'windowed',
  viewMode: 'orbit3d',
  tuning: Object.freeze({}),
});

// Every event the host sends the tank page, in the order the page listens.
export const HOST_EVENTS = Object.freeze([
  'tank-state-changed',
  'render-budget',
  'wallpaper-sleep',
  'wallpaper-cursor',
  'mini-wallpaper-cursor',
  'mini-wallpaper-rect',
  'cat-glass-peer',
  'onboarding-highlight-tank',
  'vault-progress-changed',
  'wallpaper-error',
  'language-changed',
]);
