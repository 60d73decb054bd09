// What a running bout tells the controller: a stroke begun, a peck made,
// the bout over (and how long the fish rest after it).
//
// school, geometry(), toPage(p): the tank; link, session, rest: the
// controller's parts; notify(): the report changed; reset(side): the bout
// is over and the fish go back to the school.
export function createBoutHooks({ school, geometry, toPage, link, session, rest, notify, reset }) {
  return Object.freeze({
    bounds: () => geometry()?.bounds ?? school.bounds,
    boxes: () => (school.obstacles ?? []).map((o) => o?.box).filter(Boolean),
    project: toPage,
    onStroke(m) {
      session.stroke(m.point, link.side());
      notify();
    },
    onPeck(m, hit) {
      session.peck(hit, link.side());
      notify();
    },
    onEnd(sixPecks) {
      rest.afterBout(sixPecks);
      reset(link.side());
    },
  });
}
