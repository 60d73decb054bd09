// Benchmark: the peak memory of the whole program (the host and its web
// processes) with the mini tank attached to the desktop and the desktop
// picture behind it: none, a 30 MiB picture (just under the size the
// backdrop reads) and a 48 KB PNG that declares 20000 x 20000 pixels. A
// display of its own with openbox, as the wallpaper's desktop test has.
// Each start is watched from its launch until OBSERVE_MS after the attach
// has answered and the tank shows its full picture.
import { randomFillSync } from 'node:crypto';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { crc32, deflateSync } from 'node:zlib';
import { startOpenboxDisplay } from '../tests/desktop/openbox-display.mjs';
import { eventually, sleep, startProgram, stopProgram, tankReady } from '../tests/desktop/program.mjs';
import { processName, processTree, treeMemory } from './support/process-tree.mjs';

const OBSERVE_MS = Number(process.env.OBSERVE_MS ?? 20000);
const SAMPLE_MS = 250;
const START_LIMIT_MS = 240000;

function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}

// A PNG of `rows` (each with its filter byte) at the given depth and colour
// type, deflated at `level`.
function png(width, height, depth, colour, rows, level) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = depth;
  header[9] = colour;
  return Buffer.concat([
    Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows, { level })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// Noise does not compress: 3200 x 3276 RGB stored comes to 30 MiB.
function noisePicture() {
  const width = 3200;
  const height = 3276;
  const rows = randomFillSync(Buffer.alloc(height * (1 + width * 3)));
  for (let y = 0; y < height; y++) rows[y * (1 + width * 3)] = 0;
  return png(width, height, 8, 2, rows, 0);
}

// One bit a pixel, all black: 20000 x 20000 deflates to about 48 KB.
function hugeBlankPicture() {
  const side = 20000;
  return png(side, side, 1, 0, Buffer.alloc(side * (1 + side / 8)), 9);
}

// GNOME's background settings in a keyfile of their own, naming `picture`
// (or no picture).
function desktopBackground(folder, picture) {
  const settings = join(folder, 'config', 'glib-2.0', 'settings');
  mkdirSync(settings, { recursive: true });
  const uri = picture ? `picture-uri='file://${picture}'\npicture-options='zoom'\n` : `picture-options='none'\n`;
  writeFileSync(join(settings, 'keyfile'), `[org/gnome/desktop/background]\n${uri}primary-color='#204060'\n`);
  return { GSETTINGS_BACKEND: 'keyfile', XDG_CONFIG_HOME: join(folder, 'config') };
}

const ATTACH = `--dev-window=studio=dev/tank-commands.html?run=${encodeURIComponent(JSON.stringify([['set_wallpaper_attachment', { attached: true }]]))}`;

function attachAnswer(run) {
  for (const line of run.lines) {
    const match = /CONSOLE LOG marevo tank-command \d+ set_wallpaper_attachment (ok|error) (.*)$/.exec(line);
    if (match) return { ok: match[1] === 'ok', value: match[2] };
  }
  return null;
}

// A process's own peak resident size (VmHWM) in KiB, or 0 once it is gone.
function highWater(pid) {
  try {
    return Number(/^VmHWM:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

// One start with `env`: the tree's peak summed resident and proportional
// sizes (sampled), each process's own peak summed by process name (the
// host, the web process, …), and whether the page laid the picture out.
async function measure(display, env) {
  const run = startProgram(['--shell=gtk', ATTACH], { DISPLAY: display.env.DISPLAY, ...env });
  const peak = { rss: 0, pss: 0 };
  const hwm = new Map(); // pid -> { name, kib }
  const sample = () => {
    if (run.exit) return;
    const now = treeMemory(run.child.pid);
    peak.rss = Math.max(peak.rss, now.rss);
    peak.pss = Math.max(peak.pss, now.pss);
    for (const { pid } of processTree(run.child.pid)) {
      const seen = hwm.get(pid) ?? { name: processName(pid), kib: 0 };
      hwm.set(pid, { ...seen, kib: Math.max(seen.kib, highWater(pid)) });
    }
  };
  const sampler = setInterval(sample, SAMPLE_MS);
  try {
    const answer = await eventually(
      () => {
        if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
        return tankReady(run) && attachAnswer(run);
      },
      'the attach to answer and the full picture',
      START_LIMIT_MS,
    );
    if (!answer.ok) throw new Error(`the attach was refused: ${answer.value}`);
    await sleep(OBSERVE_MS);
    sample();
    if (run.exit) throw new Error(`marevo exited (${JSON.stringify(run.exit)}): ${run.stderr}`);
    const shown = run.lines.some((line) => /CONSOLE LOG marevo mini-backing \d+ \S+$/.test(line));
    const byName = new Map();
    for (const { name, kib } of hwm.values()) byName.set(name, (byName.get(name) ?? 0) + kib);
    return { ...peak, byName, shown };
  } finally {
    clearInterval(sampler);
    await stopProgram(run);
  }
}

const mib = (kib) => `${(kib / 1024).toFixed(0)} MiB`;

const folder = mkdtempSync(join(tmpdir(), 'marevo-backdrop-bench-'));
const display = await startOpenboxDisplay();
try {
  const noise = join(folder, 'noise.png');
  writeFileSync(noise, noisePicture());
  const blank = join(folder, 'blank-20000.png');
  writeFileSync(blank, hugeBlankPicture());
  const cases = [
    ['no picture', null],
    [`${(statSync(noise).size / 2 ** 20).toFixed(1)} MiB picture (3200 x 3276)`, noise],
    [`${(statSync(blank).size / 1024).toFixed(0)} KB PNG of 20000 x 20000`, blank],
  ];
  for (const [index, [name, picture]] of cases.entries()) {
    const caseFolder = join(folder, `case-${index}`);
    const result = await measure(display, desktopBackground(caseFolder, picture));
    console.log(
      `backdrop ${name}: peak tree RSS ${mib(result.rss)}, PSS ${mib(result.pss)}; ` +
        `each process's own peak: ${[...result.byName].map(([name, kib]) => `${name} ${mib(kib)}`).join(', ')}; ` +
        `picture ${result.shown ? 'shown' : 'not shown'}`,
    );
  }
} finally {
  await display.stop();
  rmSync(folder, { recursive: true, force: true });
}
