// Keys of the page storage the two windows share. A key is written here
// once; every reader and writer takes it from this table.
export const STORAGE_KEYS = Object.freeze({
  // The page language, shared with the host's language setting.
  language: 'marevo.language',
  // A new random id per feed request, and the ink glow mode.
  feed: 'marevo:feed',
  fxBrightness: 'marevo:fx-brightness',
  // The drawn works and the decor layout.
  drawFish: 'marevo.m22.draw-fish.v1',
  drawPlant: 'marevo.m24.draw-plant.v1',
  decor: 'marevo.m25.aquascape.v2',
  // The ink used by saves where the vault keeps no count: this prefix and
  // "vault" (with the host) or "preview" (a plain browser).
  inkConsumed: 'marevo.m31.ink-consumed.',
  // The vault's view of the host build and of a plain browser.
  presentation: 'marevo.m2.presentation.v1',
  sandbox: 'marevo.m2.browser.v1',
  // The tank state a plain browser keeps in place of the host's.
  preview: 'marevo.m4.studio.tank',
  // The anonymous draw count: a random id of this install and the number
  // of packs it has opened.
  installId: 'marevo:install-id',
  drawsOpened: 'marevo:draws-opened',
  // The raid identity both windows share, and a raid service base that
  // goes before the setting.
  raidIdentity: 'marevo:raid-identity',
  raidApi: 'marevo:raid-api',
  // The world pool: this player's id, the drawn fish sent last, and the
  // submissions whose likes are watched.
  worldPlayerId: 'marevo_world_player_id',
  worldFishId: 'marevo_world_fish_id',
  poolSubmitted: 'marevo:pool-submitted',
  // The drawing sync's journal (an IndexedDB database) and its Web Lock.
  cloudWorks: 'marevo.cloud-works.v1',
  // In the studio's session storage, not the shared one: the release
  // version whose update bar the user dismissed.
  dismissedUpdate: 'marevo:dismissed-update',
});
