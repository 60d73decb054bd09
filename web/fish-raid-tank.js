// The tank window's raid presence, from page load until the page is gone:
// heartbeats that keep the user online, the badge of a friend's cat that
// is raiding this tank, and the cat-away mirror of the user's own cat.
import {
  createCatAwayMirror,
  createFishRaidClient,
  loadRaidIdentity,
  sharedRaidIdentity,
  raidCopy,
  raidNoticeTexts,
  readCatStatus,
  resolveRaidApiBase,
} from './fish-raid-client.js';
import { attackerOf, createIntruderBadge } from './fish-raid-tank/badge.js';

const noop = () => {};

// host: the element the badge goes into (the page body); invoke: the
// host's command call, none in a plain browser; getTankFish(): the fish
// the service is told of; getLang(): the page language; onStatus(text):
// shows a passing message. apiBase, fetchImpl, setTimer, clearTimer and
// storage go to the client and the identity as they are.
export function mountMainTankRaid({
  host = globalThis.document?.body,
  invoke,
  getTankFish = () => [],
  getLang = () => 'zh',
  onStatus = noop,
  apiBase,
  fetchImpl,
  setTimer,
  clearTimer,
  storage,
  win = globalThis.window,
} = {}) {
  const lang = () => {
    try {
      return getLang();
    } catch {
      return 'zh-CN';
    }
  };
  const status = (text) => {
    try {
      onStatus(text);
    } catch {
      // The status line is the page's; the raid goes on.
    }
  };
  const identity = loadRaidIdentity(storage);
  const mirror = createCatAwayMirror(invoke);
  // Raid ids whose catch is on its way or was taken: a sync sent before the
  // catch reached the service must not bring the badge back.
  const caught = new Map();
  let client = null;

  function onCaught(raid) {
    caught.set(raid.raidId, 'pending');
    client.catchRaider(raid.raidId).then((reply) => {
      if (reply.ok) {
        caught.set(raid.raidId, 'taken');
        status(raidCopy(lang()).caughtDefender(attackerOf(raid, lang())));
      } else caught.delete(raid.raidId);
    });
  }

  const doc = host?.ownerDocument;
  const badge = host ? createIntruderBadge({ host, tankEl: () => doc.getElementById('viewport') ?? host, lang, onCaught }) : null;

  function onSync(state) {
    const raid = state.incomingRaid;
    for (const [raidId, step] of caught) if (step === 'taken' && raidId !== raid?.raidId) caught.delete(raidId);
    badge?.sync(raid && !caught.has(raid.raidId) ? raid : null);
    mirror.sync(state.outgoingRaid);
  }

  function onNotices(notices) {
    for (const notice of raidNoticeTexts(notices, lang())) {
      status(notice.text);
      if (notice.attackerOutcome) mirror.clear(notice.text);
    }
  }

  client = createFishRaidClient({
    apiBase: resolveRaidApiBase({ apiBase, ...(storage !== undefined ? { storage } : {}) }),
    getIdentity: () => sharedRaidIdentity(identity, storage),
    getCatStatus: () => readCatStatus(invoke),
    getTankFish,
    onSync,
    onNotices,
    ...(fetchImpl !== undefined ? { fetchImpl } : {}),
    ...(setTimer ? { setTimer } : {}),
    ...(clearTimer ? { clearTimer } : {}),
  });

  // The page is going away: the badge goes, and the service hears that the
  // tank closed.
  let hidden = false;
  win?.addEventListener?.('pagehide', () => {
    if (hidden) return;
    hidden = true;
    badge?.remove();
    client.stop();
  });

  client.start();
  return client;
}
