// The gait: escape, burst, coast and hover with their timers, or the
// squad's shared beat for sheet fish.
import { clamp } from '../../lib/math.js';

// Counts the gait's timers down and picks the next state; sheet squads follow
// their beat instead.
export function advanceGait(step) {
  const { fish, dt, P, sheet, rng, squad, feeding, escaping, forced } = step;
  if (forced) fish.forcedTurn.timer = Math.max(0, fish.forcedTurn.timer - dt);
  const blocked = (fish.guard?.stallFrames ?? 0) > 0;
  fish.stateElapsed = (Number.isFinite(fish.stateElapsed) ? fish.stateElapsed : 0) + dt;
  if (escaping) {
    fish.escapeTimer = Math.max(0, fish.escapeTimer - dt);
    if (fish.escapeTimer === 0) setState(fish, 'COAST', range(P.coastDuration, rng));
  } else {
    if (fish.state === 'HOVER' && (feeding || (fish.recovery?.timer ?? 0) > 0.42 || blocked)) fish.stateTimer = 0;
    fish.stateTimer = (Number.isFinite(fish.stateTimer) ? fish.stateTimer : 0) - dt;
    if (fish.stateTimer <= 0) {
      if (fish.state === 'BURST' || fish.state === 'C_START') setState(fish, 'COAST', range(P.coastDuration, rng));
      else if (fish.state === 'COAST' && !sheet && !fish.drawn && rng() < (P.hoverChance ?? 0)) {
        setState(fish, 'HOVER', range(P.hoverDuration, rng));
        if (fish.counters) fish.counters.hovers += 1;
      } else {
        setState(fish, 'BURST', range(P.burstDuration, rng));
        if (fish.counters) fish.counters.pulses += 1;
      }
    }
    // The shared beat only runs with a camera; without one it is a stale record.
    const beat = sheet ? squad?.beat : null;
    if (beat && Number.isFinite(beat.left)) {
      const wantState = beat.active ? 'BURST' : 'COAST';
      if (fish.state !== wantState && wantState === 'BURST' && fish.counters) fish.counters.pulses += 1;
      fish.state = wantState;
      fish.stateTimer = beat.left;
      fish.stateDuration = Number.isFinite(beat.duration) && beat.duration > 0 ? beat.duration : beat.left;
      fish.stateElapsed = fish.stateDuration - beat.left;
    }
  }
  const bursting = fish.state === 'BURST';
  const stroke = fish.stateDuration > 0 ? clamp(fish.stateElapsed / fish.stateDuration, 0, 1) : 0;
  const pulse = bursting ? Math.sin(Math.PI * stroke) ** 2 : 0;
  step.bursting = bursting;
  step.pulse = pulse;
}

function setState(fish, state, duration) {
  fish.state = state;
  fish.stateTimer = duration;
  fish.stateElapsed = 0;
  fish.stateDuration = duration;
}

function range(pair, rng) {
  if (!Array.isArray(pair)) return 0;
  return pair[0] + (pair[1] - pair[0]) * rng();
}
