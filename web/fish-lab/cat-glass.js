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
// the report. The controller is a record of parts in cat-glass/, each
// owning its state: the link to the cat, the bout under way, the rest
// between bouts, the paw, and the cycle that steps them.
import { createCycle } from './cat-glass/cycle.js';
import { createLink } from './cat-glass/link.js';
import { createPaw } from './cat-glass/paw.js';
import { createQaHooks } from './cat-glass/qa-hooks.js';
import { buildReport } from './cat-glass/report.js';
import { createRest } from './cat-glass/rest.js';
import { frontPoint, pageFractions } from './cat-glass/scene-view.js';
import { createSession } from './cat-glass/session.js';

export { CAT_BODY_WIDTH, CAT_SIDES, RIGHT_PAW } from './cat-glass/rules.js';

export function createCatGlass({ school, project, unprojectFront, geometry, qa = false, now = Date.now, random = Math.random }) {
  const toPage = pageFractions(project);
  const fishList = () => (Array.isArray(school?.fish) ? school.fish : []);
  const inSchool = (fish) => fishList().includes(fish);
  const tank = { school, geometry, toPage, fromPage: frontPoint(unprojectFront), inSchool, now, random };

  let listener = null;
  const link = createLink({ now });
  const session = createSession();
  const rest = createRest({ now, random, sandbox: link.sandbox });
  const report = () =>
    buildReport({ ...session.view(), attached: link.attached(), side: link.side(), catRect: link.catRect() }, { fish: fishList, geometry, project: toPage });
  function notify() {
    if (!listener) return;
    try {
      listener(report());
    } catch {
      // The publisher's failure is its own.
    }
  }
  const paw = createPaw({ school, fishList, inSchool, now, link, session, rest, notify });
  const cycle = createCycle({ tank, link, session, rest, paw, notify });

  return Object.freeze({
    setAttached(on) {
      if (link.setAttached(on) && !cycle.gate()) notify();
    },
    receive(peer) {
      const held = link.receive(peer);
      cycle.gate();
      if (held) paw.takeEvent(link.catEvent(), false);
    },
    step: cycle.step,
    report,
    onChange(callback) {
      listener = typeof callback === 'function' ? callback : null;
    },
    qa: qa ? createQaHooks({ now, link, session, rest, paw, cycle, report }) : null,
  });
}
