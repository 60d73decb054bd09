// The cat-away mirror: tells the host that the user's cat is out on a raid
// (so the cat application leaves the desktop) and when it is back. The raid
// id is remembered only once the host took it, so a refused write is tried
// again with the next sync. Host calls go one after another, in the order
// they were asked for; their failures are swallowed.
import { readId, readName } from './fields.js';

const FRIEND = 'Friend';

// A time the host can store: a finite number ≥ 0, floored; else null.
const hostTime = (value) => (typeof value === 'number' && Number.isFinite(value) && value >= 0 ? Math.floor(value) : null);

// The host's arguments for an outgoing raid; null when it has no id or its
// times cannot be stored.
function awayArguments(raid) {
  const startedAt = hostTime(raid.startedAt);
  const endsAt = hostTime(raid.endsAt);
  if (startedAt === null || endsAt === null) return null;
  return { raidId: readId(raid.raidId), targetName: readName(raid.defenderName, FRIEND), startedAt, endsAt };
}

const hasId = (raid) => raid !== null && typeof raid === 'object' && readId(raid.raidId) !== null;

export function createCatAwayMirror(invoke) {
  let mirrored = null;
  let queue = Promise.resolve();

  const call = (name, args) => {
    if (typeof invoke !== 'function') return Promise.resolve(false);
    return Promise.resolve()
      .then(() => invoke(name, args))
      .then(
        () => true,
        () => false,
      );
  };
  // Runs `step` after every step asked for before it.
  const enqueue = (step) => {
    const done = queue.then(step);
    queue = done.then(
      () => undefined,
      () => undefined,
    );
    return done;
  };

  const set = async (raid) => {
    const args = awayArguments(raid);
    if (args === null) return false;
    if (args.raidId === mirrored) return true;
    if (await call('raid_set_cat_away', args)) mirrored = args.raidId;
    return mirrored === args.raidId;
  };
  const clearNow = (report) => {
    mirrored = null;
    return call('raid_clear_cat_away', typeof report === 'string' ? { report } : {}).then(() => undefined);
  };

  return Object.freeze({
    // A sync's outgoing raid: a new raid is set; none, after one was
    // mirrored, brings the cat back. A raid whose times are unusable
    // changes nothing.
    sync: (outgoingRaid) =>
      enqueue(async () => {
        if (hasId(outgoingRaid)) await set(outgoingRaid);
        else if (mirrored !== null) await clearNow(undefined);
      }),
    // The cat is back, with the outcome text for the cat application.
    clear: (report) => enqueue(() => clearNow(report)),
    // Mirrors `raid` at once; resolves with whether it is mirrored.
    mirror: (raid) => enqueue(() => (hasId(raid) ? set(raid) : false)),
  });
}
