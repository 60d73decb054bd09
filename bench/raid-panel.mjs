// Benchmark: one redraw of the studio's raid tab holding 100 friends and
// 100 trophies (half of them highlighted) and 10 missing fish, in headless
// Chromium. The studio page is served by the program's browser shell with
// a stand-in host; the fake raid service on 127.0.0.1 answers the
// heartbeat and the friend list. A redraw is asked for by the trial's
// buttons, which redraw the whole tab (a made-up intruder shown, then
// caught); times are the page's own clock around the click, once up to the
// click's return (the markup written, the draft kept, the drag catch
// attached) and once with the style and layout of the new tab forced too.
//   node bench/raid-panel.mjs [redraws]
import { installFakeHost } from '../tests/support/fake-host.mjs';
import { startFakeService } from '../tests/support/fake-service.mjs';
import { PAGE_TIMEOUT_MS, launchBrowser, startHost } from '../tests/support/harness.mjs';
import { studioHostRules } from '../tests/support/studio-host-rules.mjs';

const runs = Number(process.argv[2] ?? 60);
const warmup = 10;
const ROWS = 100;
const GOAL_MS = 8;
const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

function syncReply(now) {
  const heldTrophies = Array.from({ length: ROWS }, (_, i) => ({
    stolenId: `st-${i}`,
    fishId: `fish-${i}`,
    fishName: `战利品 <${i}> & 锦鲤`,
    originalOwnerName: `好友 ${i}`,
    stolenAt: now - i * 3600000,
    highlightUntil: i % 2 ? now - 1 : now + 86400000,
    isFirstDayHighlight: i % 2 === 0,
    canReturn: true,
  }));
  const missingFish = Array.from({ length: 10 }, (_, i) => ({ fishId: `mine-${i}`, fishName: `我的鱼 ${i}`, holderName: `好友 ${i}` }));
  return { ok: true, catOnline: true, canDispatchToday: true, incomingRaid: null, outgoingRaid: null, heldTrophies, missingFish, notices: [] };
}

const friends = Array.from({ length: ROWS }, (_, i) => ({
  userId: `mr_friend_${i}`,
  displayName: `好友 "${i}"`,
  online: i % 3 !== 0,
  busy: i % 7 === 0,
  canRaid: i % 5 !== 0,
  fishCount: i,
}));

// In the page: redraws by clicking the trial's buttons in turn.
function redraws(count) {
  const panel = document.getElementById('raid-panel');
  const acts = ['trial-intruder', 'catch'];
  const script = [];
  const laidOut = [];
  for (let i = 0; i < count; i++) {
    const button = panel.querySelector(`[data-act="${acts[i % 2]}"]`);
    const t0 = performance.now();
    button.click();
    const t1 = performance.now();
    void panel.offsetHeight;
    const t2 = performance.now();
    script.push(t1 - t0);
    laidOut.push(t2 - t0);
  }
  return { script, laidOut, rows: panel.querySelectorAll('.raid-friend, .raid-trophy').length };
}

function row(name, times) {
  const sorted = times.slice(warmup).sort((a, b) => a - b);
  return { name, median: quantile(sorted, 0.5), p95: quantile(sorted, 0.95), n: sorted.length };
}

const service = await startFakeService();
const host = await startHost({ env: { MAREVO_TEST_SERVICE_ORIGIN: service.origin } });
const browser = await launchBrowser();
let result;
try {
  service.route('POST /api/raid/heartbeat', () => ({ json: syncReply(Date.now()) }));
  service.route('GET /api/raid/friends', () => ({ json: { ok: true, friends } }));
  const page = await browser.newPage({ viewport: { width: 1160, height: 760 } });
  page.setDefaultTimeout(PAGE_TIMEOUT_MS);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.addInitScript(installFakeHost, {
    rules: {
      ...studioHostRules('zh-CN'),
      raid_cat_profile: { value: { v: 1, ts: 0, pid: 4242, name: 'Brambel', skinId: '', accessories: [] } },
      raid_set_cat_away: { value: null },
      raid_clear_cat_away: { value: null },
    },
    settings: { serviceOrigin: service.origin },
  });
  await page.goto(host.pageUrl('main', '/panel.html'));
  await page.waitForFunction(() => document.body.dataset.studioReady === 'true');
  await page.click('#tab-raid');
  await page.waitForFunction((n) => document.querySelectorAll('#raid-panel .raid-friend, #raid-panel .raid-trophy').length === n, 2 * ROWS);
  const measured = await page.evaluate(redraws, warmup + runs);
  if (measured.rows !== 2 * ROWS) throw new Error(`the tab held ${measured.rows} rows, not ${2 * ROWS}`);
  if (errors.length) throw new Error(`page errors: ${errors.join(' | ')}`);
  result = [
    row('redraw up to the click returning (markup, draft, drag catch)', measured.script),
    row('redraw with style and layout of the new tab', measured.laidOut),
  ];
  await page.close();
} finally {
  await browser.close();
  await host.stop();
  await service.close();
}

console.log(
  `raid tab in headless Chromium: ${ROWS} friends, ${ROWS} trophies, 10 missing fish; ${runs} redraws (after ${warmup} warm-up redraws); goal under ${GOAL_MS} ms`,
);
console.log('median ms  p95 ms  what');
for (const r of result) console.log(`${r.median.toFixed(2).padStart(9)}  ${r.p95.toFixed(2).padStart(6)}  ${r.name}`);
