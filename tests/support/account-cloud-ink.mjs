// The ink vault of the test cloud's accounts, as the maker's service keeps
// it: each account holds ink bottles, brush packs, the starter step and
// the daily claim, and the state rides in the signed snapshot's payload
// (whole numbers only, as the host's snapshot check asks). Each route
// takes a small JSON body with exactly its fields and answers the new
// snapshot; a refusal is the service's error code.
//   const ink = createInkVault(); ink.stateOf(account) → the state record
//   ink.handle(key, body, account, bump) → an answer, or undefined
import { INK_CATALOG as CATALOG } from '../../web/fish-lab/ink-catalog.js';

// Bodies past this size are refused before they are read as JSON.
export const MAX_INK_BODY = 4096;
const ID = /^[A-Za-z0-9_-]{1,128}$/;
const CAPACITY = CATALOG.bottleCapacity;
const INKS = CATALOG.inks.filter((ink) => ink.tier <= CATALOG.maxActiveTier);

const error = (status, code) => ({ status, json: { error: { code } } });
const today = () => new Date().toISOString().slice(0, 10);

function freshState() {
  return {
    brush_ink: {},
    unlocked_inks: [],
    brush_packs: 0,
    starter_step: 0,
    starter_available: true,
    typing_progress: 0,
    typing_target: 300,
    daily_login_day: '',
    pity_t3: 0,
    pity_t5: 0,
    pity_t6: 0,
    pity_t7: 0,
    ink_consumed: {},
    brush_bag_migrated: true,
  };
}

// The body as an object with exactly `fields` (name → check), or null.
function readBody(body, fields) {
  if (body.length > MAX_INK_BODY) return null;
  let value;
  try {
    value = JSON.parse(body.toString('utf8'));
  } catch {
    return null;
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const keys = Object.keys(value);
  if (keys.length !== Object.keys(fields).length || !keys.every((key) => fields[key]?.(value[key]))) return null;
  return value;
}

const isId = (value) => typeof value === 'string' && ID.test(value);
const isSpent = (value) =>
  value &&
  typeof value === 'object' &&
  !Array.isArray(value) &&
  Object.keys(value).length <= INKS.length &&
  Object.entries(value).every(([id, px]) => INKS.some((ink) => ink.id === id) && Number.isSafeInteger(px) && px >= 0);

// The next ink a pack gives: the first of the tier the user does not own
// yet, else the tier's first.
function drawInk(state, tier) {
  const ofTier = INKS.filter((ink) => ink.tier === tier);
  return ofTier.find((ink) => !state.unlocked_inks.includes(ink.id)) ?? ofTier[0];
}

function open(state, starter) {
  let tier = 1;
  if (starter) {
    if (state.starter_step >= CATALOG.starterTiers.length) return { refused: error(409, 'starter_claimed') };
    tier = CATALOG.starterTiers[state.starter_step];
    state.starter_step += 1;
    state.starter_available = state.starter_step < CATALOG.starterTiers.length;
  } else {
    if (state.brush_packs < 1) return { refused: error(409, 'no_brush_packs') };
    state.brush_packs -= 1;
  }
  const ink = drawInk(state, tier);
  const isNew = !state.unlocked_inks.includes(ink.id);
  if (isNew) state.unlocked_inks.push(ink.id);
  state.brush_ink[ink.id] = (state.brush_ink[ink.id] ?? 0) + CAPACITY;
  return { reply: { inkId: ink.id, tier: ink.tier, isNew } };
}

function spend(state, spent) {
  for (const [id, px] of Object.entries(spent)) if (px > (state.brush_ink[id] ?? 0)) return { refused: error(409, 'not_enough_ink') };
  for (const [id, px] of Object.entries(spent)) {
    state.brush_ink[id] -= px;
    state.ink_consumed[id] = (state.ink_consumed[id] ?? 0) + px;
  }
  return { reply: { ok: true } };
}

function claimDaily(state) {
  if (state.daily_login_day === today()) return { refused: error(409, 'daily_already_claimed') };
  state.daily_login_day = today();
  state.brush_packs += 1;
  return { reply: { claimed: true } };
}

const ROUTES = Object.freeze({
  'POST /v2/brush/open': {
    fields: { requestId: isId, starter: (value) => typeof value === 'boolean' },
    run: (state, body) => open(state, body.starter),
  },
  'POST /v2/brush/spend': { fields: { requestId: isId, workId: isId, spent: isSpent }, run: (state, body) => spend(state, body.spent) },
  'POST /v2/daily/claim': { fields: { requestId: isId }, run: (state) => claimDaily(state) },
});

export function createInkVault() {
  const states = new Map(); // account id -> state
  const stateOf = (account) => {
    if (!states.has(account.id)) states.set(account.id, freshState());
    return states.get(account.id);
  };
  // A request id already answered gets its first answer again.
  const answered = new Map();

  return {
    stateOf,
    // signedSnapshot(account): the reply's snapshot after the change;
    // bump(account): a new revision for a changed state.
    handle(key, body, account, { signedSnapshot, bump }) {
      const route = ROUTES[key];
      if (!route) return undefined;
      const fields = readBody(body, route.fields);
      if (!fields) return error(400, 'invalid_request');
      const seen = `${account.id} ${fields.requestId}`;
      if (answered.has(seen)) return answered.get(seen);
      // Work on a copy, so a refusal changes nothing.
      const state = structuredClone(stateOf(account));
      const { reply, refused } = route.run(state, fields);
      if (refused) return refused;
      states.set(account.id, state);
      bump(account);
      const answer = { json: { ...reply, snapshot: signedSnapshot(account) } };
      answered.set(seen, answer);
      return answer;
    },
  };
}
