// The studio window's page: its title bar, the drawing board, the decor
// panel, and the session that relays changes between the studio and the
// tank. In a plain browser (no `native`) the board works on its own preview
// stores.
import { loadBottle3D, mountDrawBoard } from './fish-lab/draw-board.js';
import { mountDecorUI } from './game/decor-ui.js';
import { applyCopy, resolveLanguage, text } from './locale.js';
import { guarded as guardedBy, hostApi, invoke, listenThenAsk } from './lib/host.js';
import { createErrorToast, createSession } from './studio-session.js';
import { readSelection } from './studio-page/selection.js';
import { wireTitleBar } from './studio-page/title-bar.js';
// gallery trial: begin
import { mountGallery } from './studio-page/gallery.js';
import { mountOnboarding } from './studio-page/onboarding.js';
// gallery trial: end

const native = hostApi();
const doc = document;
const toast = createErrorToast(doc.getElementById('studio-error'));
const fail = (error) => toast.show(error);
let lang = resolveLanguage();
let board = null;
// gallery trial: begin
let gallery = null;
let onboarding = null;
const say = (key, vars) => text(key, lang).replace(/\{(\w+)\}/g, (whole, name) => (vars && Object.hasOwn(vars, name) ? String(vars[name]) : whole));
// gallery trial: end

// Runs a step of the page; a throw or a rejection shows in the error line.
const guarded = (work, ...args) => guardedBy(fail, work, ...args);

function note(message) {
  const line = doc.getElementById('draw-info');
  if (line) line.textContent = message;
}

const session = createSession({
  fail,
  onSignal(topic, place) {
    if (topic === 'draw') guarded(() => board?.reload());
    else if (topic === 'draw-plant') guarded(() => board?.reload());
    else if (topic === 'select' && !native) guarded(pick, place);
  },
});

board = mountDrawBoard(doc, {
  signal: session.signal,
  invoke: native ? invoke : null,
  cloudRequest: () => null,
  language: () => lang,
  onFishSaved: () => onboarding?.fishSaved(), // gallery trial
  onStarterOpened() {},
  onInkChange() {},
});

// The decor map redraws itself on the plant record's changes.
const decor = mountDecorUI({
  hud: doc.getElementById('decor-section'),
  store: session.decorStore,
  gameStore: session.gameStore,
  inline: true,
  signal: session.signal,
  language: () => lang,
  onError: fail,
});

// The board and the decor panel share the page; one shows at a time.
function showSection(id) {
  for (const button of doc.querySelectorAll('#studio-sections [data-section]')) {
    const name = button.getAttribute('data-section');
    const section = doc.getElementById(name);
    if (section) section.hidden = name !== id;
    button.setAttribute('aria-pressed', String(name === id));
  }
  // gallery trial: begin
  if (id === 'gallery-section') gallery?.enter();
  else gallery?.leave();
  board?.setBottleViewsPaused(id !== 'draw-board');
  gallery?.setPaused(id !== 'gallery-section');
  // gallery trial: end
}
for (const button of doc.querySelectorAll('#studio-sections [data-section]')) {
  button.addEventListener('click', () => showSection(button.getAttribute('data-section')));
}

const titleBar = wireTitleBar({
  doc,
  host: native ? { invoke, startDragging: () => native.startDragging() } : null,
  fail,
  views: {
    pause: () => board.setBottleViewsPaused(true),
    resume: () => board.setBottleViewsPaused(false),
  },
  note,
  text: (key) => text(key, lang),
});

// gallery trial: begin
gallery = mountGallery({
  doc,
  root: doc.getElementById('gallery-section'),
  board,
  host: native ? { invoke } : null,
  text: say,
  lang: () => lang,
  openDraw: () => showBoard(),
  fail,
  loadBottle3D,
});
onboarding = mountOnboarding({
  doc,
  root: doc.getElementById('onboarding-banner'),
  host: native ? { invoke } : null,
  text: say,
  openTab: (name) => (name === 'draw' ? showBoard() : showSection(name === 'decor' ? 'decor-section' : `${name}-section`)),
  focusCanvas: () => doc.getElementById('draw-canvas')?.focus(),
  fishInTank: () => board.fish.some((fish) => fish.inTank === true),
  fail,
});
// gallery trial: end

function relocalize(payload) {
  const code = Array.isArray(payload) ? payload[0] : payload;
  if (typeof code === 'string' && code !== '') lang = code;
  doc.documentElement.lang = lang;
  applyCopy(doc, lang);
  doc.title = `Marevo · ${text('studio', lang)}`;
  titleBar.relocalize();
  board.relocalize();
  decor.relocalize();
  gallery.relocalize(); // gallery trial
  onboarding.relocalize(); // gallery trial
}

function showBoard() {
  showSection('draw-board');
  board.reload();
}

function showDecor(id) {
  decor.select(id);
  showSection('decor-section');
}

function pick(value) {
  const selection = readSelection(value);
  if (!selection) return;
  if (selection.kind === 'draw') showBoard();
  else showDecor(selection.id);
}

const takeSelection = () => invoke('take_studio_selection').then(pick);

// The window comes back from being minimised or hidden: the views run again.
doc.addEventListener('visibilitychange', () => {
  if (doc.visibilityState === 'visible') board.setBottleViewsPaused(false);
});
globalThis.addEventListener('focus', () => board.setBottleViewsPaused(false));

relocalize(lang);

const HOST_EVENTS = Object.freeze({
  'language-changed': relocalize,
  'vault-progress-changed': () => board.syncVault().then(() => gallery.refresh()), // gallery trial
  'onboarding-replay': () => onboarding.replay(), // gallery trial
  'studio-select-decor': () => takeSelection(),
});

// Nothing is asked before every event is listened to, so an answer cannot
// be overtaken by an event the page missed.
function startWithHost() {
  return listenThenAsk(
    HOST_EVENTS,
    async () => {
      await session.ready;
      await Promise.all([
        guarded(() => invoke('get_language').then(relocalize)),
        guarded(takeSelection),
        guarded(() => board.syncVault()),
        guarded(() => titleBar.refresh()),
      ]);
    },
    fail,
  );
}

// Tests and tools wait for this mark: the page has asked its first questions.
const started = native ? guarded(startWithHost) : guarded(pick, new URLSearchParams(globalThis.location?.search ?? '').get('select'));
started.then(() => {
  doc.body.dataset.studioReady = 'true';
});
