// The cat glass on the tank page. The renderer's controller becomes the
// page's; in the program its reports go to the host one at a time, so the
// cat program learns where the fish are at the glass.
import { invoke } from '../lib/host.js';
import { isMiniAttached } from './tank-state.js';

// How often an unchanged report is sent again while the cat can see the
// tank, so the cat program knows the tank is still there.
export const HEARTBEAT_MS = 500;

// send(report) → a promise. Reports go strictly one after another; while one
// is in flight only the newest waiting one is kept (its peckSeq carries the
// pecks of the ones it replaced). A failed send is dropped: the next report
// says everything again.
export function createReportSender(send) {
  let inFlight = false;
  let waiting = null;
  function pump() {
    if (inFlight || waiting === null) return;
    const report = waiting;
    waiting = null;
    inFlight = true;
    Promise.resolve()
      .then(() => send(report))
      .then(undefined, () => {})
      .then(() => {
        inFlight = false;
        pump();
      });
  }
  return Object.freeze({
    push(report) {
      waiting = report;
      pump();
    },
    get busy() {
      return inFlight || waiting !== null;
    },
  });
}

// The heartbeat waits while the cat cannot see the fish: the mini tank not
// attached, the tank asleep, or nothing drawn.
function catCanSee(page) {
  const asleep = page.state.powerMode !== 'off' && page.sleeping;
  return isMiniAttached(page.state) && !asleep && page.renderFps !== 0;
}

export function wireCatGlass(page, tank) {
  const glass = tank?.catGlass ?? null;
  page.catGlass = glass;
  if (!glass || !page.hasHost) return;
  const sender = createReportSender((report) => invoke('publish_fish_glass', { report }));
  glass.onChange((report) => sender.push(report));
  sender.push(glass.report());
  clearInterval(page.timers.catGlass);
  page.timers.catGlass = setInterval(() => {
    if (!sender.busy && catCanSee(page)) sender.push(glass.report());
  }, HEARTBEAT_MS);
}
