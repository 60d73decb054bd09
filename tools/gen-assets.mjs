// Builds the embedded asset table: node tools/gen-assets.mjs <source-dir> <out-dir>
// Writes <out-dir>/asset_table.cpp, asset_blob.S and asset_blob.bin, each only
// when its content changed, so an unchanged table rebuilds nothing.
// Compressed entries are cached in <out-dir>/brotli-cache by content, so a
// change to one file recompresses only that file.
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import zlib from 'node:zlib';

import {
  assetKey,
  brotliQuality,
  checkInstalled,
  importMapHash,
  inlineScriptHashes,
  insertImportMap,
  isHtmlPath,
  isTextPath,
  layoutBlob,
  renderBlobAsm,
  renderTableCpp,
  scriptFileHashes,
  vendorFiles,
} from './asset-table.mjs';

const brotliCompress = promisify(zlib.brotliCompress);
const ICON = 'icons/128x128.png';
const TRAY_ICON = 'icons/tray-32x32.png';

function fail(message) {
  console.error(`gen-assets: ${message}`);
  process.exit(1);
}

function listFiles(root) {
  const out = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      const stat = entry.isSymbolicLink() ? fs.statSync(full) : entry;
      if (stat.isDirectory()) walk(full);
      else if (stat.isFile()) out.push(path.relative(root, full));
    }
  };
  if (fs.existsSync(root)) walk(root);
  return out;
}

function readIfExists(file) {
  try {
    return fs.readFileSync(file);
  } catch (e) {
    if (e.code === 'ENOENT') return null;
    throw e;
  }
}

// Replaces `file` only when `content` differs, through a temporary file so
// an interrupted run leaves the old one whole.
function writeIfChanged(file, content) {
  const old = readIfExists(file);
  if (old !== null && old.equals(content)) return false;
  const tmp = `${file}.tmp-${process.pid}`;
  fs.writeFileSync(tmp, content);
  fs.renameSync(tmp, file);
  return true;
}

async function runLimited(items, limit, work) {
  const results = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const k = next++;
      results[k] = await work(items[k]);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
  return results;
}

function collectVendor(sourceDir) {
  const modules = path.join(sourceDir, 'node_modules');
  const packageJson = JSON.parse(fs.readFileSync(path.join(sourceDir, 'package.json'), 'utf8'));
  const installed = {};
  for (const name of ['three', 'three.quarks', 'quarks.core']) {
    const manifest = readIfExists(path.join(modules, name, 'package.json'));
    if (manifest !== null) installed[name] = JSON.parse(manifest.toString('utf8')).version;
  }
  const problem = checkInstalled(packageJson, installed);
  if (problem) fail(problem);
  const readText = (rel) => {
    const bytes = readIfExists(path.join(modules, rel));
    return bytes === null ? null : bytes.toString('utf8');
  };
  let files;
  try {
    files = vendorFiles(readText);
  } catch (e) {
    fail(`vendored libraries: ${e.message}`);
  }
  return files.map(({ key, file }) => {
    const raw = readIfExists(path.join(modules, file));
    if (raw === null) fail(`node_modules/${file} is missing: run "npm ci" in the source folder`);
    return { key, raw };
  });
}

async function main() {
  const [sourceArg, outArg] = process.argv.slice(2);
  if (!sourceArg || !outArg) fail('usage: node tools/gen-assets.mjs <source-dir> <out-dir>');
  const started = process.hrtime.bigint();
  const sourceDir = path.resolve(sourceArg);
  const outDir = path.resolve(outArg);
  const webDir = path.join(sourceDir, 'web');
  const cacheDir = path.join(outDir, 'brotli-cache');
  fs.mkdirSync(cacheDir, { recursive: true });

  const entries = listFiles(webDir).map((rel) => {
    const key = assetKey(rel);
    const raw = fs.readFileSync(path.join(webDir, rel));
    if (!isHtmlPath(key)) return { key, raw };
    try {
      return { key, raw: Buffer.from(insertImportMap(raw.toString('utf8'))) };
    } catch (e) {
      fail(`web${key} ${e.message}`);
    }
  });
  const vendor = collectVendor(sourceDir);
  const webKeys = new Set(entries.map((e) => e.key));
  for (const v of vendor) {
    if (webKeys.has(v.key)) fail(`web${v.key} clashes with the vendored library of that name: remove it from web/`);
  }
  entries.push(...vendor);
  const iconRaw = readIfExists(path.join(sourceDir, ICON));
  if (iconRaw === null) fail(`${ICON} is missing: run "node tools/make-icons.mjs"`);
  const icon = { key: ICON, path: ICON, raw: iconRaw };
  const trayRaw = readIfExists(path.join(sourceDir, TRAY_ICON));
  if (trayRaw === null) fail(`${TRAY_ICON} is missing: run "node tools/make-icons.mjs"`);
  const tray = { key: TRAY_ICON, path: TRAY_ICON, raw: trayRaw };

  const used = new Set();
  const compress = async (e) => {
    const quality = brotliQuality(e.key);
    const digest = createHash('sha256').update(e.raw).digest('hex');
    const cacheFile = path.join(cacheDir, `${digest}-q${quality}.br`);
    used.add(path.basename(cacheFile));
    const cached = readIfExists(cacheFile);
    if (cached !== null) return cached;
    const compressed = await brotliCompress(e.raw, {
      params: {
        [zlib.constants.BROTLI_PARAM_QUALITY]: quality,
        [zlib.constants.BROTLI_PARAM_MODE]: isTextPath(e.key) ? zlib.constants.BROTLI_MODE_TEXT : zlib.constants.BROTLI_MODE_GENERIC,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: e.raw.length,
      },
    });
    writeIfChanged(cacheFile, compressed);
    return compressed;
  };
  const all = [...entries, icon, tray];
  const compressed = await runLimited(all, os.availableParallelism(), compress);
  all.forEach((e, k) => (e.compressed = compressed[k]));
  for (const name of fs.readdirSync(cacheDir)) {
    if (!used.has(name)) fs.rmSync(path.join(cacheDir, name), { force: true });
  }

  const { records, extra, blob } = layoutBlob(entries, [icon, tray]);
  for (const r of records) {
    r.inlineHashes = isHtmlPath(r.key) ? inlineScriptHashes(r.raw.toString('utf8')) : '';
  }
  const index = records.find((r) => r.key === '/index.html');
  const cpp = renderTableCpp({
    records,
    scriptHashes: scriptFileHashes(records),
    importMapHash: index ? importMapHash(index.raw.toString('utf8')) : '',
    icon: extra[0],
    tray: extra[1],
  });
  const blobFile = path.join(outDir, 'asset_blob.bin');
  const changed = [];
  if (writeIfChanged(blobFile, blob)) changed.push('asset_blob.bin');
  if (writeIfChanged(path.join(outDir, 'asset_blob.S'), Buffer.from(renderBlobAsm(blobFile)))) changed.push('asset_blob.S');
  if (writeIfChanged(path.join(outDir, 'asset_table.cpp'), Buffer.from(cpp))) changed.push('asset_table.cpp');

  const raw = records.reduce((sum, r) => sum + r.rawSize, 0);
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  const mb = (n) => (n / 1e6).toFixed(1);
  console.log(
    `gen-assets: ${records.length} assets, ${mb(blob.length - extra[0].size - extra[1].size)} MB compressed from ${mb(raw)} MB` +
      ` in ${(ms / 1000).toFixed(1)} s; ${changed.length ? `wrote ${changed.join(', ')}` : 'unchanged'}`,
  );
}

main().catch((e) => fail(e.stack ?? String(e)));
