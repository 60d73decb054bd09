// The cat's paw at the glass: a tap makes the pecking fish flinch, a swat
// makes the fish near the contact dart away; paw events wait in contact
// order until their time comes.
import * as THREE from 'three';
import { eligible } from './glass-points.js';
import { contactTime, usableEvent } from './rules.js';
import { startFlinch } from './strokes.js';

const FLEE_RADIUS = 1.65;
const unit = (x, y, z) => new THREE.Vector3(x, y, z).normalize();

function fleeDirection(side, heading) {
  if (side === 'front-right') return unit(-0.48, 0.5, -1);
  if (side === 'right') return unit(-heading.x, 0.52, -0.2);
  return heading.clone().negate();
}

// school: the fish's school; fishList(), inSchool(fish): its fish now;
// link, session, rest: the controller's parts; notify(): the report changed.
export function createPaw({ school, fishList, inSchool, now, link, session, rest, notify }) {
  let pending = [];
  let lastEventSeq = -1;
  let fled = [];
  let escapes = 0;
  let lastEscape = null;

  function flee() {
    const bout = session.bout();
    const side = link.side();
    const start = session.contact();
    if (!side || !bout || !start || session.state() === 'fled') return;
    const contact = start.clone();
    const direction = fleeDirection(side, bout.heading);
    const active = bout.members[bout.index]?.fish;
    const ids = [];
    const emitter = school.school ?? school;
    for (const f of fishList()) {
      if (f.jelly) continue;
      if (f !== active && f.head.distanceTo(contact) > FLEE_RADIUS) continue;
      if (f === active && side === 'right') {
        f.speed = 0;
        f.velocity?.set(0, 0, 0);
      }
      if (typeof f.triggerCStart === 'function') f.triggerCStart(contact, emitter);
      if (!(f.escapeTimer > 0)) continue;
      f.escapeDir.copy(direction);
      f.glassFlee = true;
      f.pointerEscape = true;
      ids.push(f.id);
      fled.push(f);
    }
    session.end();
    pending.length = 0;
    session.fled();
    rest.afterEscape();
    escapes += 1;
    lastEscape = Object.freeze({ seq: escapes, ids: Object.freeze(ids), time: now(), direction: direction.toArray() });
    notify();
  }

  function tap() {
    const bout = session.bout();
    if (!bout || session.state() !== 'pecking' || bout.tapped) return;
    const fish = bout.pecker ?? bout.struck;
    if (!fish || !inSchool(fish) || !eligible(fish)) return;
    if (startFlinch(bout, fish)) bout.tapped = true;
  }

  function applyPending() {
    const t = now();
    while (pending.length && pending[0].at <= t) {
      const e = pending.shift();
      if (e.event === 'swat') flee();
      else tap();
    }
  }

  function takeEvent(event, mock) {
    if (!usableEvent(event, lastEventSeq, mock, now())) return;
    lastEventSeq = event.seq;
    if (!session.bout()) return;
    const at = contactTime(event, mock);
    const item = { at, seq: event.seq, event: event.event };
    const i = pending.findIndex((p) => p.at > at || (p.at === at && p.seq > event.seq));
    pending.splice(i < 0 ? pending.length : i, 0, item);
    applyPending();
  }

  // The glass flee flags last only as long as the escape they steered.
  function releaseFled() {
    if (!fled.length) return;
    fled = fled.filter((f) => {
      if (f.escapeTimer > 0 && inSchool(f)) return true;
      f.glassFlee = false;
      f.pointerEscape = false;
      return false;
    });
  }

  return Object.freeze({
    applyPending,
    takeEvent,
    releaseFled,
    // A bout's paw events end with it.
    clear() {
      pending.length = 0;
    },
    pending: () => pending.length,
    lastEventSeq: () => lastEventSeq,
    lastEscape: () => lastEscape,
  });
}
