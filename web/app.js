// The tank window's page. It is the only page that speaks to the host for
// the tank: it follows every event the host sends the tank window, runs the
// few tank and wallpaper buttons, and drives the renderer's handle. Other
// modules reach the tank through the frozen `MarevoTank`. The parts live in
// tank-page/; this module starts them in order.
import { createSession, invoke, previewTankChange } from './studio-session.js';
import { resolveLanguage } from './locale.js';
import { watchBackingResize } from './tank-page/backdrop.js';
import { wireControls } from './tank-page/controls.js';
import { watchDecor } from './tank-page/decor.js';
import { syncDrawFish } from './tank-page/drawn-works.js';
import { FX_MODES, storedBrightness } from './tank-page/feeding.js';
import { startWithHost } from './tank-page/host-events.js';
import { renderBody, renderHud, setHintCopy, showUpdateNotice } from './tank-page/hud.js';
import { installMarevoTank, syncRoster } from './tank-page/marevo-tank.js';
import { createPage, guarded } from './tank-page/page.js';
import { mountRaid } from './tank-page/raid.js';
import { loadRenderer } from './tank-page/renderer.js';
import { onSignal } from './tank-page/signals.js';
import { apply } from './tank-page/tank-state.js';

const page = createPage();
const { fail } = page;

page.lang = resolveLanguage();
if (page.hasHost) invoke('take_update_notice').then(showUpdateNotice, () => {});

if (FX_MODES.includes(storedBrightness())) page.fxBrightness = storedBrightness();

const session = createSession({ fail, onSignal: (...args) => guarded(page, onSignal, page, ...args) });
page.session = session;
guarded(page, watchDecor, page);
const marevoTank = installMarevoTank(page);
wireControls(page);
watchBackingResize(page);
syncDrawFish(page);
renderBody(page);
renderHud(page);

page.rendererReady = loadRenderer(page);

// The host is asked nothing that an event may later change before the page
// listens to every event.
if (page.hasHost) startWithHost(page);
else apply(page, previewTankChange());

setHintCopy(page, page.lang);

guarded(page, () => session.gameStore.subscribe?.(() => guarded(page, syncRoster, page, marevoTank)));
Promise.resolve(session.ready).then(() => guarded(page, syncRoster, page, marevoTank), fail);

guarded(page, mountRaid, page);
