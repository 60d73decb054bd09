// The trial section plays a raid without the service: a made-up intruder
// to drag off, and a five-second dispatch that really sends the sibling
// cat away (through the host's cat-away command) and brings back a trophy
// that stays in this tab. The dispatch has a cat-away mirror of its own,
// so the service's heartbeats, which know nothing of it, never end it
// early: only its own end clears it.
export const TRIAL_DISPATCH_MS = 5000;
const DAY_MS = 24 * 60 * 60 * 1000;
export const TRIAL_ATTACKER = '老王';
const TRIAL_DEFENDER = '小明';
const TRIAL_FISH = '小明的呆头锦鲤';

export const trialIntruder = (now) => Object.freeze({ raidId: `sim_${now}`, attackerName: TRIAL_ATTACKER });

export const trialRaid = (now) => Object.freeze({ raidId: `sim_out_${now}`, defenderName: TRIAL_DEFENDER, startedAt: now, endsAt: now + TRIAL_DISPATCH_MS });

export const trialTrophy = (now) =>
  Object.freeze({
    stolenId: `sim_st_${now}`,
    fishId: 'sim_koi',
    fishName: TRIAL_FISH,
    originalOwnerName: TRIAL_DEFENDER,
    stolenAt: now,
    highlightUntil: now + DAY_MS,
    isFirstDayHighlight: true,
    canReturn: true,
  });

// mirror: the trial's own cat-away mirror ({mirror(raid), clear(report)});
// report(defender, fish) the outcome text; landed(trophy, text) hears the
// end. Answers the made-up raid.
export function startTrialDispatch({ mirror, now, setTimer, report, landed }) {
  const raid = trialRaid(now());
  Promise.resolve(mirror.mirror(raid)).catch(() => {});
  setTimer(() => {
    const trophy = trialTrophy(now());
    const text = report(TRIAL_DEFENDER, TRIAL_FISH);
    Promise.resolve(mirror.clear(text)).catch(() => {});
    landed(trophy, text);
  }, TRIAL_DISPATCH_MS);
  return raid;
}
