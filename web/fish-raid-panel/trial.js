// The trial section plays a raid without the service: a made-up intruder
// to drag off, and a five-second dispatch that really sends the sibling
// cat away (through the host's cat-away command) and brings back a trophy
// that stays in this tab. The dispatch has a cat-away mirror of its own,
// so the service's heartbeats, which know nothing of it, never end it
// early: only its own end clears it.
import { raidLanguage } from '../fish-raid-client.js';
import { text } from '../locale.js';

export const TRIAL_DISPATCH_MS = 5000;
const DAY_MS = 24 * 60 * 60 * 1000;
// The made-up friends of the trial and the fish it brings back, in the
// page language.
export const trialAttacker = (lang) => text('raidTrialAttacker', raidLanguage(lang));
const trialDefender = (lang) => text('raidTrialDefender', raidLanguage(lang));
const trialFish = (lang) => text('raidTrialFish', raidLanguage(lang), { name: trialDefender(lang) });

export const trialIntruder = (now, lang) => Object.freeze({ raidId: `sim_${now}`, attackerName: trialAttacker(lang) });

export const trialRaid = (now, lang) =>
  Object.freeze({ raidId: `sim_out_${now}`, defenderName: trialDefender(lang), startedAt: now, endsAt: now + TRIAL_DISPATCH_MS });

export const trialTrophy = (now, lang) =>
  Object.freeze({
    stolenId: `sim_st_${now}`,
    fishId: 'sim_koi',
    fishName: trialFish(lang),
    originalOwnerName: trialDefender(lang),
    stolenAt: now,
    highlightUntil: now + DAY_MS,
    isFirstDayHighlight: true,
    canReturn: true,
  });

// mirror: the trial's own cat-away mirror ({mirror(raid), clear(report)});
// report(defender, fish) the outcome text; landed(trophy, text) hears the
// end; lang(): the page language. Answers the made-up raid.
export function startTrialDispatch({ mirror, now, setTimer, report, landed, lang }) {
  const raid = trialRaid(now(), lang());
  Promise.resolve(mirror.mirror(raid)).catch(() => {});
  setTimer(() => {
    const trophy = trialTrophy(now(), lang());
    const outcome = report(trophy.originalOwnerName, trophy.fishName);
    Promise.resolve(mirror.clear(outcome)).catch(() => {});
    landed(trophy, outcome);
  }, TRIAL_DISPATCH_MS);
  return raid;
}
