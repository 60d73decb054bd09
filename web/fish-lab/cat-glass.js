// The fish of the attached mini tank play with the sibling cat at the glass:
// a small group swims to the cat's side and pecks in bouts, a tap makes the
// pecking fish flinch, a swat makes the fish near the paw dart away, and
// every change is reported for the host to pass on to the cat.
//
//   createCatGlass({school, project, unprojectFront, geometry, qa, now, random})
//     → {setAttached, receive, step, report, onChange, qa}
//
// It steers fish only through their glass service (glassTarget); the school
// does the swimming. Tank space inside, page fractions only in the peer and
// the report.
import * as THREE from 'three';
import { chooseBout, eligible } from './cat-glass/glass-points.js';
import { buildReport } from './cat-glass/report.js';
import {
  LONG_REST_MS,
  LONG_REST_SPREAD_MS,
  MISSED_FOR_LONG_REST,
  MOCK_RECTS,
  SANDBOX_REST_MS,
  SHORT_REST_MS,
  catMoved,
  contactTime,
  finitePair,
  isCatSide,
  peerSide,
  usableEvent,
  validCatRect,
} from './cat-glass/rules.js';
import { newBoutState, startFlinch, stepBout } from './cat-glass/strokes.js';

export { CAT_BODY_WIDTH, CAT_SIDES, RIGHT_PAW } from './cat-glass/rules.js';

const FLEE_RADIUS = 1.65;
const unit = (x, y, z) => new THREE.Vector3(x, y, z).normalize();

function fleeDirection(side, heading) {
  if (side === 'front-right') return unit(-0.48, 0.5, -1);
  if (side === 'right') return unit(-heading.x, 0.52, -0.2);
  return heading.clone().negate();
}

export function createCatGlass({ school, project, unprojectFront, geometry, qa = false, now = Date.now, random = Math.random }) {
  const toPage = (p) => {
    if (!p) return null;
    try {
      return finitePair(project(p));
    } catch {
      return null;
    }
  };
  const fromPage = (f) => {
    const p = unprojectFront(f);
    return p && Number.isFinite(p.x) && Number.isFinite(p.y) && Number.isFinite(p.z) ? p : null;
  };
  const fishList = () => (Array.isArray(school?.fish) ? school.fish : []);
  const s = {
    attached: false,
    peer: null,
    mock: false,
    side: null,
    state: 'idle',
    count: 0,
    seq: 0,
    lastEventSeq: -1,
    pending: [],
    bout: null,
    contact: null,
    retry: 0,
    cooldownUntil: 0,
    missed: 0,
    escapes: 0,
    lastEscape: null,
    fled: [],
  };
  let listener = null;

  const report = () => buildReport(s, { fish: fishList, geometry, project: toPage });
  function emit() {
    if (!listener) return;
    try {
      listener(report());
    } catch {
      // The publisher's failure is its own.
    }
  }

  const inSchool = (fish) => fishList().includes(fish);
  const sandbox = () => !!s.peer?.devSandbox;
  const longRest = () => (sandbox() ? SANDBOX_REST_MS : LONG_REST_MS + random() * LONG_REST_SPREAD_MS);

  // Every ended bout gives its fish back to the school.
  function endBout() {
    if (!s.bout) return;
    for (const m of s.bout.members) if (m.fish.glassTarget === m.service) m.fish.glassTarget = null;
    s.bout = null;
    s.pending.length = 0;
  }

  function reset(next) {
    endBout();
    s.side = next;
    s.state = 'idle';
    s.count = 0;
    s.contact = null;
    s.retry = 0;
    emit();
  }

  // True when it reset (and so reported).
  function gate() {
    const next = peerSide(s.peer, s.attached, s.mock, now());
    const moved = !!s.bout && (s.side === 'right' || s.side === 'front-right') && next === s.side && catMoved(s.bout.catRect, s.peer?.catRect);
    if (next === s.side && !moved) return false;
    reset(next);
    return true;
  }

  function begin(prepareOnly = false) {
    if (s.bout || !s.side || now() < s.cooldownUntil) return false;
    const chosen = chooseBout({
      school,
      side: s.side,
      rect: s.peer.catRect,
      mock: s.mock,
      geometry,
      project: toPage,
      unprojectFront: fromPage,
      random,
    });
    if (!chosen) return false;
    s.bout = newBoutState(chosen, s.peer.catRect);
    if (prepareOnly) return true;
    s.count = 0;
    s.state = 'approach';
    s.contact = chosen.members[0].point.clone();
    emit();
    return true;
  }

  function flee() {
    const bout = s.bout;
    if (!s.side || !bout || !s.contact || s.state === 'fled') return;
    const contact = s.contact.clone();
    const direction = fleeDirection(s.side, bout.heading);
    const active = bout.members[bout.index]?.fish;
    const ids = [];
    const emitter = school.school ?? school;
    for (const f of fishList()) {
      if (f.jelly) continue;
      if (f !== active && f.head.distanceTo(contact) > FLEE_RADIUS) continue;
      if (f === active && s.side === 'right') {
        f.speed = 0;
        f.velocity?.set(0, 0, 0);
      }
      if (typeof f.triggerCStart === 'function') f.triggerCStart(contact, emitter);
      if (!(f.escapeTimer > 0)) continue;
      f.escapeDir.copy(direction);
      f.glassFlee = true;
      f.pointerEscape = true;
      ids.push(f.id);
      s.fled.push(f);
    }
    endBout();
    s.state = 'fled';
    s.missed = 0;
    s.cooldownUntil = now() + longRest();
    s.escapes += 1;
    s.lastEscape = Object.freeze({ seq: s.escapes, ids: Object.freeze(ids), time: now(), direction: direction.toArray() });
    emit();
  }

  function tap() {
    const bout = s.bout;
    if (!bout || s.state !== 'pecking' || bout.tapped) return;
    const fish = bout.pecker ?? bout.struck;
    if (!fish || !inSchool(fish) || !eligible(fish)) return;
    if (startFlinch(bout, fish)) bout.tapped = true;
  }

  function applyPending() {
    const t = now();
    while (s.pending.length && s.pending[0].at <= t) {
      const e = s.pending.shift();
      if (e.event === 'swat') flee();
      else tap();
    }
  }

  function takeEvent(event, mock) {
    if (!usableEvent(event, s.lastEventSeq, mock, now())) return;
    s.lastEventSeq = event.seq;
    if (!s.bout) return;
    const at = contactTime(event, mock);
    const item = { at, seq: event.seq, event: event.event };
    const i = s.pending.findIndex((p) => p.at > at || (p.at === at && p.seq > event.seq));
    s.pending.splice(i < 0 ? s.pending.length : i, 0, item);
    applyPending();
  }

  // The glass flee flags last only as long as the escape they steered.
  function releaseFled() {
    if (!s.fled.length) return;
    s.fled = s.fled.filter((f) => {
      if (f.escapeTimer > 0 && inSchool(f)) return true;
      f.glassFlee = false;
      f.pointerEscape = false;
      return false;
    });
  }

  function finishBout(sixPecks) {
    if (sixPecks) s.missed += 1;
    if (s.missed >= MISSED_FOR_LONG_REST) {
      s.cooldownUntil = now() + longRest();
      s.missed = 0;
    } else {
      s.cooldownUntil = now() + (sandbox() ? SANDBOX_REST_MS : SHORT_REST_MS);
    }
    reset(s.side);
  }

  const boutEnv = {
    bounds: () => geometry()?.bounds ?? school.bounds,
    boxes: () => (school.obstacles ?? []).map((o) => o?.box).filter(Boolean),
    project: toPage,
    onStroke(m) {
      s.state = 'pecking';
      if (!((s.side === 'right' || s.side === 'front-right') && s.count > 0)) s.contact = m.point.clone();
      emit();
    },
    onPeck(m, hit) {
      if (s.side === 'right' || s.side === 'front-right') s.contact = hit;
      s.count += 1;
      s.seq += 1;
      emit();
    },
    onEnd: finishBout,
  };

  function step(dt) {
    if (!Number.isFinite(dt) || dt < 0) return;
    gate();
    applyPending();
    releaseFled();
    if (!s.bout) {
      s.retry = Math.max(0, s.retry - dt);
      if (now() < s.cooldownUntil) return;
      if (s.state === 'fled') {
        s.state = 'idle';
        emit();
      }
      if (s.side && s.retry <= 0) {
        s.retry = 1;
        begin();
      }
      return;
    }
    if (s.bout.members.some((m) => !inSchool(m.fish))) {
      reset(s.side);
      return;
    }
    if (s.state === 'fled') {
      s.state = 'approach';
      s.count = 0;
      s.contact = s.bout.members[0].point.clone();
      emit();
    }
    stepBout(s.bout, dt, boutEnv);
  }

  function setAttached(on) {
    const want = Boolean(on);
    if (want === s.attached) return;
    s.attached = want;
    if (!want) {
      s.peer = null;
      s.mock = false;
    }
    if (!gate()) emit();
  }

  function receive(peer) {
    s.peer = peer && typeof peer === 'object' ? peer : null;
    s.mock = false;
    gate();
    if (s.peer) takeEvent(s.peer.catEvent, false);
  }

  return Object.freeze({
    setAttached,
    receive,
    step,
    report,
    onChange(callback) {
      listener = typeof callback === 'function' ? callback : null;
    },
    qa: qa ? qaHooks() : null,
  });

  // ------------------------------------------------------------ QA hooks

  function qaHooks() {
    return Object.freeze({
      catGlass: () => ({
        attached: s.attached,
        side: s.side,
        state: s.state,
        count: s.count,
        seq: s.seq,
        missed: s.missed,
        cooldownUntil: s.cooldownUntil,
        pending: s.pending.length,
        bout: s.bout
          ? {
              ids: s.bout.members.map((m) => m.fish.id),
              points: s.bout.members.map((m) => m.point.toArray()),
              goals: s.bout.members.map((m) => m.goal.toArray()),
              index: s.bout.index,
              attempts: s.bout.attempts,
            }
          : null,
        lastEscape: s.lastEscape,
        report: report(),
      }),
      simulateCat({ side = 'right', cooldownMs, devSandbox = false, catRect } = {}) {
        if (!isCatSide(side)) throw new TypeError('Unknown cat side');
        if (cooldownMs !== undefined && !(Number.isFinite(cooldownMs) && cooldownMs >= 0)) throw new TypeError('Invalid cooldown');
        if (catRect !== undefined && !validCatRect(catRect)) throw new TypeError('Invalid cat rectangle');
        const rect = catRect ?? (side === 'front-right' ? MOCK_RECTS.front : MOCK_RECTS.side);
        s.attached = true;
        s.peer = { ts: now(), catSide: side, catRect: [...rect], devSandbox: !!devSandbox, catEvent: null };
        s.mock = true;
        if (cooldownMs !== undefined) s.cooldownUntil = now() + cooldownMs;
        gate();
      },
      simulateTap: () => simulateEvent('tap'),
      simulateSwat: () => simulateEvent('swat'),
      simulateCatDetach() {
        s.peer = null;
        s.mock = false;
        gate();
      },
    });
  }

  function simulateEvent(kind) {
    const seq = Math.max(0, s.lastEventSeq + 1);
    takeEvent({ v: 1, ts: now(), seq, event: kind, at: null, contactAt: null }, s.mock);
  }
}
