import { execSync } from 'node:child_process';
import { launchBrowser, startHost } from './tests/support/harness.mjs';
const host = await startHost();
const browser = await launchBrowser({ webgl: true });
const q = process.argv[2] ?? 'tier=mini&light=day';
function cpu() {
  const out = execSync(`ps -eo pid,times,args | grep -E '[c]hromium' || true`).toString().trim().split('\n');
  const m = {};
  for (const l of out) { const [pid, t, ...a] = l.trim().split(/\s+/); const args = a.join(' '); const type = /--type=(\S+)/.exec(args)?.[1] ?? 'browser'; m[type] = (m[type] ?? 0) + Number(t); }
  return m;
}
for (let i = 0; i < 3; i++) {
  const c0 = cpu();
  const t0 = Date.now();
  const page = i < 2 ? await browser.newPage({ viewport: { width: 320, height: 480 } }) : await (await browser.newContext()).newPage({ viewport: { width: 320, height: 480 } });
  page.setDefaultTimeout(300000);
  await page.goto(host.pageUrl('main', '/dev/aquarium.html') + '&' + q, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.aquariumCheck?.tank);
  const tTank = Date.now() - t0;
  await page.evaluate(() => { const t = window.aquariumCheck.tank; t.whenFirstFrame().then(() => (window.tFirst = performance.now())); t.whenFullPicture().then(() => (window.tFull = performance.now())); });
  await page.waitForFunction(() => window.aquariumCheck.ready || window.aquariumCheck.error);
  const r = await page.evaluate(() => ({ first: window.tFirst, full: window.tFull, now: performance.now(), programs: window.aquariumCheck.inspect().renderer.programs }));
  const c1 = cpu();
  const d = Object.fromEntries(Object.keys(c1).map((k) => [k, c1[k] - (c0[k] ?? 0)]));
  console.log(`page ${i + 1}${i === 2 ? ' (new ctx)' : ''}: tank ${tTank} ms, first ${r.first?.toFixed(0)} full ${r.full?.toFixed(0)} ready ${Date.now() - t0} ms; programs ${r.programs}; cpu s`, JSON.stringify(d));
  await page.close();
}
await browser.close();
await host.stop();
