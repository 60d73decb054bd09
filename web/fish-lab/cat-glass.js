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
import { createBoutHooks } from './cat-glass/bout-hooks.js';
import { chooseBout } from './cat-glass/glass-points.js';
import { createPaw } from './cat-glass/paw.js';
import { createQaHooks } from './cat-glass/qa-hooks.js';
import { buildReport } from './cat-glass/report.js';
import { LONG_REST_MS, LONG_REST_SPREAD_MS, SANDBOX_REST_MS, catMoved, peerSide } from './cat-glass/rules.js';
import { frontPoint, pageFractions } from './cat-glass/scene-view.js';
import { newBoutState, stepBout } from './cat-glass/strokes.js';

export { CAT_BODY_WIDTH, CAT_SIDES, RIGHT_PAW } from './cat-glass/rules.js';

export function createCatGlass({ school, project, unprojectFront, geometry, qa = false, now = Date.now, random = Math.random }) {
  const toPage = pageFractions(project);
  const fromPage = frontPoint(unprojectFront);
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

  const { applyPending, takeEvent, releaseFled } = createPaw({ s, school, fishList, inSchool, now, endBout, longRest, emit });
  const boutEnv = createBoutHooks({ s, school, geometry, toPage, now, sandbox, longRest, emit, reset });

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
    qa: qa ? createQaHooks({ s, now, report, gate, takeEvent }) : null,
  });
}
