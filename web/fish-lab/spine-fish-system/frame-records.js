// The records the school refills for every fish each frame: the snapshot
// the other fish see of it, and the group it steps with (its squad, or a
// squad of one) with the snapshots of every other fish.

export function snapshot(f) {
  return {
    fish: f,
    head: f.head.clone(),
    center: f.nodes[4].clone(),
    forward: f.forward.clone(),
    velocity: f.velocity.clone(),
    speed: f.speed,
    length: f.length,
    schooling: f.schooling,
    speciesId: f.speciesId,
    rosterId: f.rosterId,
    id: f.id,
    // The member list of the fish's squad this frame, or null (set by the update).
    mates: null,
  };
}

// The same record refreshed in place: the frame's snapshots make no garbage.
export function refreshSnapshot(f, s) {
  s.head.copy(f.head);
  s.center.copy(f.nodes[4]);
  s.forward.copy(f.forward);
  s.velocity.copy(f.velocity);
  s.speed = f.speed;
  s.length = f.length;
  s.schooling = f.schooling;
  s.speciesId = f.speciesId;
  s.rosterId = f.rosterId;
  s.id = f.id;
  s.mates = null;
  return s;
}

// The group record a fish steps with; one per fish, rewritten every frame.
export function newGroup() {
  return {
    key: '',
    index: 0,
    count: 1,
    lane: 0,
    squad: null,
    members: null,
    solo: true,
    neighbours: [],
    // The school's snapshot serial the neighbours were copied at.
    neighboursSerial: 0,
    school: null,
    frame: 0,
    soloOf: null,
    soloRoster: null,
    soloId: null,
    soloKey: '',
    alone: null,
  };
}

function soloKey(rec, f) {
  // Rebuilt only when the ids it is made of change.
  if (rec.soloOf !== f || rec.soloRoster !== f.rosterId || rec.soloId !== f.id) {
    rec.soloOf = f;
    rec.soloRoster = f.rosterId;
    rec.soloId = f.id;
    rec.soloKey = 'solo:' + f.rosterId + ':' + f.id;
    rec.alone = [f];
  }
  return rec.soloKey;
}

// Fish `index` of a squad {key, squad, members} this frame; its snapshot
// names the squad's members.
export function joinSquad(rec, snap, { key, squad, members }, index, frame) {
  snap.mates = members;
  rec.key = key;
  rec.index = index;
  rec.count = members.length;
  rec.lane = members[0].preferredDepth;
  rec.squad = squad;
  rec.members = members;
  rec.solo = false;
  rec.frame = frame;
}

// A fish in no squad this frame swims as a squad of one.
export function swimAlone(rec, f, frame) {
  rec.key = soloKey(rec, f);
  rec.index = 0;
  rec.count = 1;
  rec.lane = f.preferredDepth;
  rec.squad = null;
  rec.members = rec.alone;
  rec.solo = true;
  rec.frame = frame;
}

// Every snapshot but the fish's own, in school order.
export function listNeighbours(rec, snaps, f) {
  const neighbours = rec.neighbours;
  let n = 0;
  for (let i = 0; i < snaps.length; i++) if (snaps[i].fish !== f) neighbours[n++] = snaps[i];
  if (neighbours.length !== n) neighbours.length = n;
}
