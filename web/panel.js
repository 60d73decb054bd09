// The studio window's page: title bar, tabs, and the panels mounted into
// them (drawing board, decor, tank and water settings, ink gallery), the
// info line and the session that relays changes between the studio and the
// tank. In a plain browser (no `native`) it works on preview stores. The
// parts live in studio-page/.
import { loadBottle3D, mountDrawBoard } from './fish-lab/draw-board.js';
import { mountDecorUI } from './game/decor-ui.js';
import { applyCopy, resolveLanguage, text } from './locale.js';
import { guarded as guardedBy, hostHandle, listenThenAsk } from './lib/host.js';
import { STORAGE_KEYS } from './lib/storage-keys.js';
import { acceptTankState, createErrorToast, createSession, normalize, previewTankChange } from './studio-session.js';
import { createCatPoll } from './studio-page/cat-poll.js';
import { mountCloudAccount } from './studio-page/services/cloud-account.js';
import { mountFeed } from './studio-page/feed.js';
import { mountFishList } from './studio-page/tabs/fish-list.js';
import { mountGallery } from './studio-page/tabs/gallery.js';
import { studioEventTable } from './studio-page/host-events.js';
import { mountInfoLine } from './studio-page/info-line.js';
import { createLanguage } from './studio-page/language.js';
import { mountOnboarding } from './studio-page/onboarding.js';
import { postFishSaved } from './studio-page/parent-post.js';
import { createPoolLikes } from './studio-page/services/pool-likes.js';
import { mountRaidTab } from './studio-page/tabs/raid-tab.js';
import { readSelection } from './studio-page/selection.js';
import { createTabs, createViewPause } from './studio-page/tabs.js';
import { createTankChange } from './studio-page/tank-change.js';
import { createStudioToast } from './studio-page/toast.js';
import { mountTankTab } from './studio-page/tabs/tank-tab.js';
import { wireTitleBar } from './studio-page/window/title-bar.js';
import { mountTitleTank } from './studio-page/window/title-tank.js';
import { checkForUpdate, relocalizeUpdateBar } from './studio-page/services/update-check.js';
import { mountWaterTab } from './studio-page/tabs/water-tab.js';
import { watchWindow } from './studio-page/window/window-watch.js';
import { mountWorldPool } from './studio-page/world-pool.js';
import { createPoolFeedbackMonitor } from './world-pool.js';

// Every part is handed this one handle; null in a plain browser.
const host = hostHandle();
const doc = document;
const win = globalThis.window;
const toast = createErrorToast(doc.getElementById('studio-error'));
const fail = (error) => toast.show(error);
// Raid outcomes and pool likes pass through here.
const studioToast = createStudioToast({ node: doc.getElementById('studio-toast') });
const guarded = (work, ...args) => guardedBy(fail, work, ...args);
const language = createLanguage({ host, initial: resolveLanguage(), fail, changed: relocalize });
const t = (key, vars) => text(key, language.code, vars);
let tank = normalize({ revision: -1 });

// The feed and brightness relays fail silently: page storage carries both too.
const relay = (topic, place) => (host !== null ? host.invoke('studio_sync', { topic, place, preview: null }).catch(() => {}) : session.signal(topic, place));

const session = createSession({
  fail,
  onSignal(topic, place) {
    if (topic === 'draw' || topic === 'draw-plant') guarded(reloadBoard);
    else if (topic === 'tank' && host === null) applyTank(previewTankChange());
    else if (topic === 'select' && host === null) guarded(pick, place);
  },
});

// Set once the board exists: the board asks it for the cloud's request
// function on every vault action.
let cloud = null;

const board = mountDrawBoard(doc, {
  signal: session.signal,
  host,
  cloudRequest: () => cloud?.inkRequest() ?? null,
  language: () => language.code,
  onFishSaved(id) {
    postFishSaved(win, id);
    onboarding.fishSaved();
    worksChanged();
  },
  // A work put in or out of the tank or deleted from the board's list.
  onWorksChanged: () => worksChanged(),
  onStarterOpened() {},
  onInkChange() {},
});

const decor = mountDecorUI({
  hud: doc.getElementById('decor-section'),
  store: session.decorStore,
  gameStore: session.gameStore,
  inline: true,
  signal: session.signal,
  language: () => language.code,
  onError: fail,
});

function applyTank(next) {
  const accepted = acceptTankState(next, tank);
  if (!accepted) return;
  tank = accepted;
  session.syncTankState(tank);
  renderTank();
}

const change = createTankChange({ host, apply: applyTank, fail });
const info = mountInfoLine({ doc, text: t, capacity: () => session.gameStore.getCapacity(), fish: () => board.fish });
const fishList = mountFishList({ doc, board, text: t, changed: () => info.render() });
const water = mountWaterTab({ doc, text: t, change, relay, chooseLanguage: language.choose, state: () => tank });
const tankTab = mountTankTab({ doc, text: t, change, apply: applyTank, fail, state: () => tank });
const titleTank = mountTitleTank({ doc, text: t, change });
cloud = mountCloudAccount({ doc, win, host, t, board, reloadBoard, fail });
mountFeed({ doc, relay });
mountWorldPool({ doc, host, notice: (key) => studioToast.show(() => t(key)) });
checkForUpdate({ doc, host, lang: () => language.code });

const gallery = mountGallery({
  doc,
  root: doc.getElementById('gallery-section'),
  board,
  host,
  text: t,
  lang: () => language.code,
  openDraw: () => tabs.show('draw'),
  fail,
  loadBottle3D,
});

// The board's 3D thumbnails wait for the ready mark.
const views = createViewPause({
  board: { setPaused: (paused) => board.setBottleViewsPaused(paused) },
  gallery: { setPaused: (paused) => gallery.setPaused(paused) },
  starting: true,
});

// The raid tab runs its own client from load on; showing it refreshes it.
const raid = mountRaidTab({ doc, win, host, board, lang: () => language.code, toast: studioToast });

const ENTER = Object.freeze({
  draw: () => board.reload(),
  decor: () => decor.open(),
  tank: () => fishList.render(),
  gallery: () => gallery.enter(),
  raid: () => raid?.refresh(),
});

const tabs = createTabs({
  doc,
  enter(name) {
    if (name !== 'gallery') guarded(() => gallery.leave());
    guarded(() => ENTER[name]?.());
    views.set({ tab: name });
  },
});

const onboarding = mountOnboarding({
  doc,
  root: doc.getElementById('onboarding-banner'),
  host,
  text: t,
  openTab: (name) => tabs.show(name),
  focusCanvas: () => doc.getElementById('draw-canvas')?.focus(),
  fishInTank: () => board.fish.some((fish) => fish.inTank === true),
  fail,
});

const titleBar = wireTitleBar({
  doc,
  host,
  fail,
  views: { pause: () => views.set({ leaving: true }), resume: () => views.set({ leaving: false }) },
  note: (message) => board.noticeText(message),
  text: (key) => t(key),
});

function renderTank() {
  water.render(tank);
  tankTab.render(tank);
  titleTank.render(tank);
  info.setTier(tank.tier);
}

function reloadBoard() {
  board.reload();
  worksChanged();
}

function worksChanged() {
  info.render();
  fishList.render();
}

// The language the page was last written in. After a switch the passing
// message is written again; a failure shown before it was written in the
// old language and cannot be, so it goes.
let writtenIn = null;

function relocalize(code, overridden) {
  if (writtenIn !== null && code !== writtenIn) {
    toast.clear();
    studioToast.relocalize();
  }
  writtenIn = code;
  doc.documentElement.lang = code;
  applyCopy(doc, code);
  relocalizeUpdateBar(doc, code);
  doc.title = `Marevo · ${t('studio')}`;
  water.showLanguage(code, overridden);
  for (const part of [titleBar, titleTank, board, decor, water, cloud, onboarding, gallery, raid]) guarded(() => part?.relocalize());
  renderTank();
  fishList.render();
}

function pick(value) {
  const selection = readSelection(value);
  if (!selection) return;
  if (selection.kind === 'draw') {
    tabs.show('draw');
    return;
  }
  decor.select(selection.id);
  tabs.show('decor');
}

const takeSelectionAnswer = () => host.invoke('take_studio_selection');
const takeSelection = () => takeSelectionAnswer().then(pick);

// A plant saved into the tank asks for its place on the decor map.
win.addEventListener('marevo:focus-decor', (event) => {
  if (readSelection(event.detail?.id)?.kind === 'decor') pick(event.detail.id);
});
win.addEventListener('storage', (event) => {
  if (event.key === STORAGE_KEYS.drawFish || event.key === null) worksChanged();
});
guarded(() => session.gameStore.subscribe(() => info.render()));

const catPoll =
  host !== null
    ? createCatPoll({
        ask: () => host.invoke('get_cat_connection', {}),
        visible: () => doc.visibilityState === 'visible',
        changed(connected) {
          info.setCat(connected);
          board.setCatConnected(connected);
        },
      })
    : null;

watchWindow({
  doc,
  win,
  host,
  views,
  catPoll,
  tank: () => tank,
  leaveFullscreen: () => change('set_giant_fullscreen', { enabled: false }),
});

// Likes on the fish sent to the world pool become typing progress, watched
// from load until the page is left.
const poolMonitor = createPoolFeedbackMonitor({
  onFeedback: createPoolLikes({ host, syncVault: () => board.syncVault(), toast: studioToast, text: t, language: () => language.code }),
});
poolMonitor.start();
win.addEventListener('pagehide', () => poolMonitor.stop());

tabs.show('draw');
relocalize(language.code, false);

// The guide starts only when a refresh of the vault store answered that it
// never ran; a failed refresh starts nothing.
function startGuide(refreshed) {
  const inventory = 'value' in refreshed ? refreshed.value : null;
  if (inventory?.onboarded === false && onboarding.step === 0) onboarding.start(1);
}

// A question's answer or its failure, kept until its turn comes to be applied.
const settled = (question) =>
  Promise.resolve()
    .then(question)
    .then(
      (value) => ({ value }),
      (error) => ({ error }),
    );

const HOST_EVENTS = studioEventTable({
  'language-changed': language.apply,
  'vault-progress-changed': () => {
    session.refreshStore().catch(() => {});
    return board.syncVault().then(() => gallery.refresh());
  },
  'tank-state-changed': applyTank,
  'onboarding-replay': () => onboarding.replay(),
  'autostart-path-warning': () => info.showStatus('launchWarning'),
  'studio-select-decor': () => takeSelection(),
});

// Nothing is asked before every event is listened to (the session listens
// to "studio-sync" itself), so an answer cannot be overtaken by an event
// the page missed.
function startWithHost() {
  return listenThenAsk(
    HOST_EVENTS,
    async () => {
      await session.ready;
      // Asked together, applied in this order: the language, the tank
      // state, the selection, then the board's vault view.
      const answers = [
        [settled(() => host.invoke('get_language')), language.apply],
        [settled(() => host.invoke('get_tank_state')), applyTank],
        [settled(takeSelectionAnswer), pick],
      ];
      const synced = guarded(() => board.syncVault());
      const refreshed = settled(() => session.refreshStore());
      const others = [guarded(() => titleBar.refresh()), cloud.check()];
      for (const [answer, apply] of answers) {
        const outcome = await answer;
        if ('error' in outcome) fail(outcome.error);
        else await guarded(apply, outcome.value);
      }
      await synced;
      await Promise.all(others);
      catPoll?.start();
      startGuide(await refreshed);
    },
    fail,
  );
}

function startInBrowser() {
  cloud.check();
  applyTank(previewTankChange());
  pick(new URLSearchParams(globalThis.location?.search ?? '').get('select'));
}

// Tests and tools wait for this mark: the page has asked its first questions.
const started = host !== null ? guarded(startWithHost) : guarded(startInBrowser);
started.then(() => {
  doc.body.dataset.studioReady = 'true';
  views.set({ starting: false });
});
