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

// c: the controller's parts {s, school, fishList, inSchool, now, endBout,
// longRest, emit}.
export function createPaw(c) {
  const { s, school, fishList, inSchool, now, endBout, longRest, emit } = c;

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

  return { flee, tap, applyPending, takeEvent, releaseFled };
}
