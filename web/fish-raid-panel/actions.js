// What the tab's buttons do. Every service call answers a plain object;
// one that throws all the same counts as the service out of reach.
import { friendName, raidCopy } from '../fish-raid-client.js';
import { clearDraft, draftText } from './draft.js';
import { pressReturn } from './return-arm.js';
import { panelText, raidErrorText } from './texts.js';
import { startTrialDispatch, trialAttacker, trialIntruder } from './trial.js';
import { copyText, returnLabel } from './view.js';

const nameOr = (name, fallback) => (typeof name === 'string' && name !== '' ? name : fallback);

// → the call's reply as an object, {ok: false, error: "network"} when it
// threw or answered something else.
async function ask(call) {
  try {
    const reply = await call();
    return reply !== null && typeof reply === 'object' ? reply : { ok: false };
  } catch {
    return { ok: false, error: 'network' };
  }
}

const quietly = (work) =>
  Promise.resolve()
    .then(work)
    .catch(() => {});

// panel: {state, client, serviceMirror, trialMirror, root, lang(), now(),
// setTimer, show(text, alert), toast(text), refresh(), redraw(), drawn()}
// where drawn() answers the friends and trophies of the last redraw, in
// the order of their buttons' data-index.
export function createRaidActions(panel) {
  const { state, client } = panel;
  const copy = () => raidCopy(panel.lang());
  const T = () => panelText(panel.lang());
  const friendWord = () => friendName(panel.lang());
  const catching = new Set();

  function copyCode() {
    const code = state.code;
    quietly(() => globalThis.navigator.clipboard.writeText(code));
    panel.show(T().copied(code));
  }

  async function bind() {
    const code = draftText(panel.root).trim().toUpperCase();
    const reply = await ask(() => client.bindFriend(code));
    if (reply.ok !== true) {
      panel.show(raidErrorText(reply.error, T().bindFailed(), panel.lang()), true);
      return;
    }
    clearDraft(panel.root);
    const name = nameOr(reply.friendName, friendWord());
    panel.show(reply.alreadyFriends === true ? T().alreadyFriends(name) : T().bound(name));
    await panel.refresh();
  }

  async function dispatch(button) {
    const friend = panel.drawn().friends[Number(button.dataset.index)];
    if (!friend) return;
    button.disabled = true;
    const reply = await ask(() => client.startRaid(friend.userId));
    const raid = reply.ok === true && reply.raid !== null && typeof reply.raid === 'object' ? reply.raid : null;
    if (!raid) {
      button.disabled = false;
      panel.show(raidErrorText(reply.error, T().dispatchFailed(), panel.lang()), true);
      return;
    }
    await quietly(() => panel.serviceMirror.mirror(raid));
    const text = copyText(copy().dispatched, nameOr(friend.displayName, friendWord()));
    panel.toast(text);
    panel.show(text);
    await panel.refresh();
  }

  async function giveBack(button) {
    const entry = panel.drawn().trophies[Number(button.dataset.index)];
    if (!entry) return;
    const confirmed = pressReturn(button, { confirmText: T().confirmReturn(), label: () => returnLabel(panel.lang()), setTimer: panel.setTimer });
    if (!confirmed) return;
    if (entry.trial) {
      state.trial.trophies = state.trial.trophies.filter((trophy) => trophy !== entry.trophy);
      panel.show(T().trialReturned());
      return;
    }
    button.disabled = true;
    const reply = await ask(() => client.returnFish(entry.trophy.stolenId));
    if (reply.ok !== true) {
      button.disabled = false;
      panel.show(T().returnFailed(), true);
      return;
    }
    panel.show(T().returned());
    await panel.refresh();
  }

  // The trial's intruder goes at once; a real one only once the service
  // took the catch (a failure says nothing). A raid is caught once at a
  // time, however many drags and clicks ask.
  async function catchIntruder(raid) {
    if (!raid) return;
    if (raid === state.trial.intruder) {
      state.trial.intruder = null;
      panel.show(copyText(copy().caughtDefender, nameOr(raid.attackerName, trialAttacker(panel.lang()))));
      return;
    }
    if (catching.has(raid.raidId)) return;
    catching.add(raid.raidId);
    try {
      const reply = await ask(() => client.catchRaider(raid.raidId));
      if (reply.ok !== true) return;
      panel.show(copyText(copy().caughtDefender, nameOr(raid.attackerName, friendWord())));
      await panel.refresh();
    } finally {
      catching.delete(raid.raidId);
    }
  }

  function trialIntrude() {
    state.trial.intruder = trialIntruder(panel.now(), panel.lang());
    panel.show(T().trialIntruderAlert(state.trial.intruder.attackerName), true);
  }

  function trialDispatch() {
    startTrialDispatch({
      mirror: panel.trialMirror,
      now: panel.now,
      setTimer: panel.setTimer,
      lang: panel.lang,
      report: (defender, fish) => copyText(copy().succeededAttacker, defender, fish),
      landed(trophy, text) {
        state.trial.trophies = [trophy, ...state.trial.trophies];
        panel.toast(text);
        panel.show(text);
      },
    });
    panel.show(T().trialDispatched());
  }

  // The buttons' data-act values.
  const ACTS = Object.freeze({
    'copy-code': copyCode,
    refresh: () => panel.refresh(),
    dispatch,
    return: giveBack,
    catch: () => catchIntruder(state.trial.intruder ?? state.sync.incomingRaid),
    'trial-intruder': trialIntrude,
    'trial-dispatch': trialDispatch,
  });

  return Object.freeze({ ACTS, bind, catchIntruder });
}
