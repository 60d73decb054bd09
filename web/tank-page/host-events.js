// The events the host sends the tank window, and the first questions the
// page asks once it listens to all of them.
import { invoke, listenAll, listenThenAsk } from '../lib/host.js';
import { highlightTank, relabel } from './hud.js';
import { refreshMiniBacking } from './backdrop.js';
import { apply, evaluateSleep, isMiniAttached, setBudget } from './tank-state.js';
import { isRecord } from '../lib/record.js';

function hostEvents(page) {
  return Object.freeze({
    'tank-state-changed'(payload) {
      apply(page, payload);
      if (!page.state.attached) page.sleeping = false;
      evaluateSleep(page);
    },
    'render-budget': (fps) => setBudget(page, fps),
    'wallpaper-sleep'(payload) {
      page.sleeping = payload === true;
      page.tank?.setSleeping(page.state.powerMode !== 'off' && page.sleeping);
    },
    'wallpaper-cursor'(payload) {
      if (isRecord(payload)) page.tank?.desktopPointer(payload);
    },
    'mini-wallpaper-cursor'(payload) {
      if (isRecord(payload) && isMiniAttached(page.state)) page.tank?.miniWallpaperPointer(payload);
    },
    'mini-wallpaper-rect': () => refreshMiniBacking(page),
    'cat-glass-peer'(payload) {
      page.catPeer = isRecord(payload) ? payload : null;
      if (isMiniAttached(page.state)) page.catGlass?.receive(page.catPeer);
    },
    'onboarding-highlight-tank': () => highlightTank(page),
    'vault-progress-changed'() {
      Promise.resolve()
        .then(() => page.session.gameStore.refreshSnapshot?.())
        .then(undefined, page.fail);
    },
    'wallpaper-error': page.fail,
    'language-changed': (payload) => relabel(page, payload),
  });
}

// The state and the budget, asked for together once the page listens.
export async function askTankState(page) {
  let tracedState = false;
  const stateReply = invoke('get_tank_state').then((reply) => {
    if (!tracedState) {
      tracedState = true;
      // A development trace that the desktop tests read.
      console.log(`marevo tank-state ${JSON.stringify(reply)}`);
    }
    apply(page, reply);
  }, page.fail);
  const budgetReply = invoke('get_render_budget').then((fps) => setBudget(page, fps), page.fail);
  await Promise.all([stateReply, budgetReply]);
  evaluateSleep(page);
}

// Resolves once every event is listened to. A listen that fails is shown,
// not thrown.
export function listenToHost(page) {
  return listenAll(hostEvents(page), page.fail);
}

// Every event is listened to before anything is asked, so nothing the host
// sends after a reply can be missed.
export function startWithHost(page) {
  const ask = () => Promise.all([askTankState(page), invoke('get_language').then((payload) => relabel(page, payload), page.fail)]);
  return listenThenAsk(hostEvents(page), ask, page.fail);
}
