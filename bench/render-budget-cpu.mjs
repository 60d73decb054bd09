// Benchmark: what the whole program (the host and its web processes) costs
// in CPU over 10 s with the tank visible and over 20 s with an opaque window
// over it, then over the next 20 s still covered (once the engine has
// collected the garbage of the last frames), in % of one core, and the
// frames the tank drew meanwhile, with how often the host's own threads woke
// while covered (their context switches) and the machine's load. A display
// of its own with openbox, so the covering window can be kept above the
// tank. MAREVO_BASELINE names another program file (an earlier build) that
// is measured first in the same run, for a side-by-side figure.
import { spawn } from 'node:child_process';
import { loadavg } from 'node:os';
import { startOpenboxDisplay } from '../tests/desktop/openbox-display.mjs';
import { eventually, program, sleep, startProgram, stopProgram, untilTankReady } from '../tests/desktop/program.mjs';
import { x11 } from '../tests/support/x11.mjs';
import { processName, processTree, threadSwitches, ticksPerSecond } from './support/process-tree.mjs';

const VISIBLE_MS = 10000;
const COVERED_MS = 20000;
const SETTLE_MS = Number(process.env.SETTLE_MS ?? 3000);

// utime + stime of `pid` and every process below it, in clock ticks.
function treeTicks(pid) {
  const each = new Map(processTree(pid).map((p) => [p.pid, p.ticks]));
  let total = 0;
  for (const ticks of each.values()) total += ticks;
  return { total, each };
}

function budgets(run) {
  return run.lines
    .map((line) => /CONSOLE LOG marevo render-budget (\d+) (-?\d+)$/.exec(line))
    .filter(Boolean)
    .map(([, fps, frame]) => ({ fps: Number(fps), frame: Number(frame) }));
}

// Waits for the next budget `fps` the page is given; answers its frame count.
async function nextBudget(run, fps) {
  const from = budgets(run).length;
  const found = await eventually(
    () =>
      budgets(run)
        .slice(from)
        .find((b) => b.fps === fps),
    `the budget ${fps}`,
    60000,
  );
  return { frame: found.frame, at: Date.now() };
}

// The host's threads' context switches between two readings, per second,
// with the busiest threads by name.
function hostWakes(before, after, seconds) {
  const byName = new Map();
  let total = 0;
  for (const [tid, { name, switches }] of after) {
    const woke = switches - (before.get(tid)?.switches ?? 0);
    total += woke;
    byName.set(name, (byName.get(name) ?? 0) + woke);
  }
  const busiest = [...byName]
    .filter(([, n]) => n > 0)
    .sort((a, b) => b[1] - a[1])
    .slice(0, 6)
    .map(([name, n]) => `${name} ${n}`);
  return { perSecond: total / seconds, total, busiest: busiest.join(', ') };
}

async function measure(pid, ms) {
  const start = treeTicks(pid);
  const switches = threadSwitches(pid);
  const t0 = performance.now();
  await sleep(ms);
  const end = treeTicks(pid);
  const seconds = (performance.now() - t0) / 1000;
  const wakes = hostWakes(switches, threadSwitches(pid), seconds);
  const percent = (ticks) => (100 * ticks) / ticksPerSecond / seconds;
  const parts = [...end.each].map(([p, t]) => `${processName(p)} ${percent(t - (start.each.get(p) ?? 0)).toFixed(2)} %`);
  return { percent: percent(end.total - start.total), parts: parts.join(', '), wakes, load: loadavg()[0] };
}

async function benchProgram(label, executable) {
  const display = await startOpenboxDisplay();
  let run = null;
  let cover = null;
  try {
    run = startProgram(['--shell=gtk'], { DISPLAY: display.env.DISPLAY }, { executable });
    await untilTankReady(run);
    // The first frames compile the shaders: let them pass.
    await sleep(5000);

    cover = spawn('xmessage', ['-title', 'marevo-cover', '-geometry', '720x1080+1200+0', '-bg', 'black', ' '], {
      env: display.env,
      stdio: 'ignore',
    });
    const id = await eventually(
      () => /Window id: (0x[0-9a-f]+)/.exec(x11('xwininfo', ['-name', 'marevo-cover'], display.env))?.[1],
      'the covering window',
      30000,
    );
    x11('wmctrl', ['-i', '-r', id, '-b', 'add,above'], display.env);
    await nextBudget(run, 0);
    // Hidden again (unmapped): the tank is visible.
    x11('xdotool', ['windowunmap', id], display.env);
    const shown = await nextBudget(run, 60);
    const visible = await measure(run.child.pid, VISIBLE_MS);
    x11('xdotool', ['windowmap', id], display.env);
    x11('wmctrl', ['-i', '-r', id, '-b', 'add,above'], display.env);
    const hidden = await nextBudget(run, 0);
    const visibleFrames = hidden.frame - shown.frame;
    const visibleSeconds = (hidden.at - shown.at) / 1000;
    // The last frame's work (software GL) ends first; the collection of its
    // garbage may take longer, which the second covered window tells apart.
    await sleep(SETTLE_MS);
    const covered = await measure(run.child.pid, COVERED_MS);
    const later = await measure(run.child.pid, COVERED_MS);
    x11('xdotool', ['windowunmap', id], display.env);
    const uncovered = await nextBudget(run, 60);
    const coveredFrames = uncovered.frame - hidden.frame;

    const wakes = (m) => `host woke ${m.wakes.perSecond.toFixed(1)} times a second (${m.wakes.total}: ${m.wakes.busiest}), load ${m.load.toFixed(1)}`;
    console.log(`${label}: ${executable}`);
    console.log(
      `visible  ${visible.percent.toFixed(2)} % of one core over ${VISIBLE_MS / 1000} s (${visible.parts}), ` +
        `${visibleFrames} frames in ${visibleSeconds.toFixed(1)} s (${(visibleFrames / visibleSeconds).toFixed(1)} fps)`,
    );
    console.log(`covered  ${covered.percent.toFixed(2)} % of one core over ${COVERED_MS / 1000} s (${covered.parts}), ${coveredFrames} frames drawn`);
    console.log(`         ${wakes(covered)}`);
    console.log(`later    ${later.percent.toFixed(2)} % of one core over the next ${COVERED_MS / 1000} s (${later.parts})`);
    console.log(`         ${wakes(later)}`);
  } finally {
    cover?.kill();
    await stopProgram(run);
    await display.stop();
  }
}

if (process.env.MAREVO_BASELINE) await benchProgram('before', process.env.MAREVO_BASELINE);
await benchProgram(process.env.MAREVO_BASELINE ? 'after' : 'program', program);
