// A program's process tree read from /proc: the program and every process
// below it (WebKit's web and network processes), for the benchmarks that
// measure the whole program.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';

// The unit of the CPU times in /proc/<pid>/stat.
export const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim()) || 100;

// One process's /proc/<pid>/stat, or null once it is gone. The command name
// may hold spaces and brackets: the fields follow the last ')'.
export function processStat(pid) {
  let stat;
  try {
    stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  } catch {
    return null;
  }
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return {
    pid,
    state: fields[0],
    parent: Number(fields[1]),
    ticks: Number(fields[11]) + Number(fields[12]), // utime + stime
    started: Number(fields[19]), // start time: tells a reused pid apart
  };
}

// A process's command name (WebKitWebProcess, …), or its pid once it is gone.
export function processName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return String(pid);
  }
}

// `pid` and every process below it, as their stats.
export function processTree(pid) {
  const stats = new Map();
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = processStat(Number(entry));
    if (!stat) continue; // gone meanwhile
    stats.set(stat.pid, stat);
    if (!children.has(stat.parent)) children.set(stat.parent, []);
    children.get(stat.parent).push(stat.pid);
  }
  const tree = [];
  const todo = [pid];
  while (todo.length > 0) {
    const p = todo.pop();
    if (stats.has(p)) tree.push(stats.get(p));
    todo.push(...(children.get(p) ?? []));
  }
  return tree;
}

// Whether the process seen as `stat` has ended: no longer listed, a zombie
// waiting for its parent, or its pid taken by another process.
export function ended(stat) {
  const now = processStat(stat.pid);
  return !now || now.state === 'Z' || now.started !== stat.started;
}

// The tree's memory now, in KiB: proportional set size (shared pages split
// among their users) and resident set size, each summed over the tree.
export function treeMemory(pid) {
  let pss = 0;
  let rss = 0;
  for (const { pid: p } of processTree(pid)) {
    let rollup;
    try {
      rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
    } catch {
      continue; // gone meanwhile
    }
    pss += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0);
    rss += Number(/^Rss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0);
  }
  return { pss, rss };
}

// The context switches (voluntary and forced) of each thread of `pid`, by
// thread id, with the thread's name: how often the process woke.
export function threadSwitches(pid) {
  const out = new Map();
  let tasks = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return out; // gone
  }
  for (const tid of tasks) {
    let status;
    try {
      status = readFileSync(`/proc/${pid}/task/${tid}/status`, 'utf8');
    } catch {
      continue; // ended meanwhile
    }
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(status)?.[1] ?? 0);
    out.set(tid, {
      name: /^Name:\s+(.*)$/m.exec(status)?.[1] ?? tid,
      switches: field('voluntary_ctxt_switches') + field('nonvoluntary_ctxt_switches'),
    });
  }
  return out;
}
