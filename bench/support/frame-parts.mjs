// Where the tank page's main thread goes in a frame: the samples of a CPU
// profile and the allocations of a sampling heap profile sorted into the
// parts of the frame (school, decor motion, food, ink effects, uniforms,
// water, other), the drawing (a renderer's render calls) and what lies
// outside the frame (the garbage collector, the loop, the page's timers).

export const PARTS = Object.freeze(['school', 'decor motion', 'food', 'ink effects', 'uniforms', 'water', 'other']);

// The part a function of the frame belongs to, by the file it lives in and
// its name; null for a step that only passes the frame on.
const RULES = Object.freeze([
  { file: 'frame.js', name: 'advance', part: null },
  { file: 'uniforms.js', part: 'uniforms' },
  { file: 'school.js', name: 'setNight', part: 'uniforms' },
  { file: 'school.js', part: 'school' },
  { file: 'decor.js', part: 'decor motion' },
  { file: 'feed-system.js', part: 'food' },
  { file: 'trails.js', part: 'ink effects' },
  { file: 'water.js', part: 'water' },
  { file: 'water-fx.js', part: 'water' },
  // The fish's wakes ripple the water.
  { file: 'fish.js', name: 'update', part: 'water' },
]);

const fileOf = (frame) => frame.url.split('/').pop();
const isDraw = (frame) => /(^|\.)render$/.test(frame.functionName) && /three/.test(frame.url);

// stack: call frames, innermost first. Returns null outside the frame,
// 'draw' inside a render call, else { part, name } (name: the function the
// frame handed the work to, for the "other" detail).
export function frameKind(stack) {
  const at = stack.findIndex((f) => f.functionName === 'renderFrame' && f.url.endsWith('/aquarium/frame.js'));
  if (at < 0) return null;
  const inner = stack.slice(0, at);
  if (inner.some(isDraw)) return 'draw';
  for (let i = inner.length - 1; i >= 0; i--) {
    const f = inner[i];
    const rule = RULES.find((r) => r.file === fileOf(f) && (r.name === undefined || r.name === f.functionName));
    if (rule && rule.part === null) continue;
    const name = `${fileOf(f) || '(native)'} ${f.functionName || '(anonymous)'}`;
    return { part: rule ? rule.part : 'other', name };
  }
  return { part: 'other', name: 'frame.js renderFrame' };
}

// A sample outside the frame: the garbage collector, idle time, or the
// page's other work (the loop, timers, the profiler's own program time).
function outsideKind(stack) {
  const names = stack.map((f) => f.functionName);
  if (names.includes('(garbage collector)')) return 'gc';
  if (names.includes('(idle)')) return 'idle';
  return names.includes('(program)') ? 'program' : 'page';
}

// Totals by kind: { draw, gc, idle, program, page, parts: Map(part → v),
// names: Map('part: function' → v) } where v sums `weight` over the samples.
function emptyTotals() {
  return { draw: 0, gc: 0, idle: 0, program: 0, page: 0, parts: new Map(PARTS.map((p) => [p, 0])), names: new Map() };
}

function addTo(totals, stack, weight) {
  const kind = frameKind(stack);
  if (kind === 'draw') totals.draw += weight;
  else if (kind) {
    totals.parts.set(kind.part, totals.parts.get(kind.part) + weight);
    const name = `${kind.part}: ${kind.name}`;
    totals.names.set(name, (totals.names.get(name) ?? 0) + weight);
  } else totals[outsideKind(stack)] += weight;
}

// Milliseconds of a CPU profile (Profiler.stop's profile) by kind.
export function cpuTotals(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const stacks = new Map();
  const stackOf = (id) => {
    if (!stacks.has(id)) {
      const stack = [];
      for (let at = id; at !== undefined; at = parent.get(at)) stack.push(byId.get(at).callFrame);
      stacks.set(id, stack);
    }
    return stacks.get(id);
  };
  const totals = emptyTotals();
  profile.samples.forEach((id, i) => addTo(totals, stackOf(id), (profile.timeDeltas[i] ?? 0) / 1000));
  return totals;
}

// Bytes of a sampling heap profile (HeapProfiler.stopSampling's profile,
// taken with the collected objects kept) by kind.
export function heapTotals(profile) {
  const totals = emptyTotals();
  const walk = (node, above) => {
    const stack = [node.callFrame, ...above];
    if (node.selfSize > 0) addTo(totals, stack, node.selfSize);
    for (const c of node.children ?? []) walk(c, stack);
  };
  walk(profile.head, []);
  return totals;
}

// Every figure divided by a count of frames.
export function perFrame(totals, frames) {
  const div = (v) => v / frames;
  const parts = new Map([...totals.parts].map(([k, v]) => [k, div(v)]));
  const names = new Map([...totals.names].map(([k, v]) => [k, div(v)]).sort((a, b) => b[1] - a[1]));
  const frame = [...parts.values()].reduce((a, b) => a + b, 0);
  return { frames, frame, draw: div(totals.draw), gc: div(totals.gc), program: div(totals.program), page: div(totals.page), parts, names };
}
