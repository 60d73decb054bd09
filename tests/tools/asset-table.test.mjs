import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
  assetKey,
  checkInstalled,
  compareKeys,
  cppString,
  IMPORT_MAP,
  IMPORT_MAP_MARKER,
  IMPORT_MAP_NAMES,
  importMapHash,
  importSpecifiers,
  inlineScriptHashes,
  inlineScripts,
  insertImportMap,
  layoutBlob,
  relativeImportClosure,
  scriptFileHashes,
  vendorFiles,
} from '../../tools/asset-table.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const nodeModules = path.join(root, 'node_modules');
const sha = (text) => `'sha256-${createHash('sha256').update(text).digest('base64')}'`;

test('inline scripts: src skipped, empty skipped, several in document order', () => {
  const html = [
    '<!doctype html><html><head>',
    '<script type="importmap">{"imports":{"three":"/vendor/three/three.module.js"}}</script>',
    '<script type="module" src="/app.js"></script>',
    '<script src="/legacy.js">ignored body</script>',
    '<SCRIPT>window.a = 1;</SCRIPT>',
    '<script></script>',
    '<!-- <script>commented()</script> -->',
    '<style>p::after { content: "<script>no()</script>"; }</style>',
    '<script type=module data-x=">">import "./b.js";</script >',
    '<script>window.a = 1;</script>',
    '</head></html>',
  ].join('\n');
  const scripts = inlineScripts(html);
  assert.deepEqual(
    scripts.map((s) => s.body),
    ['{"imports":{"three":"/vendor/three/three.module.js"}}', 'window.a = 1;', 'import "./b.js";', 'window.a = 1;'],
  );
  assert.equal(scripts[0].type, 'importmap');
  assert.equal(scripts[2].type, 'module');
  // Equal scripts give one hash source.
  assert.equal(
    inlineScriptHashes(html),
    [sha('{"imports":{"three":"/vendor/three/three.module.js"}}'), sha('window.a = 1;'), sha('import "./b.js";')].join(' '),
  );
  assert.equal(importMapHash(html), sha('{"imports":{"three":"/vendor/three/three.module.js"}}'));
});

test('inline scripts: the text hashed is what the browser hashes', () => {
  // CRLF reaches the page as LF; entities stay as written; "</scripts" does not close.
  const html = '<script type="importmap">\r\n{"a": "&amp;"}\r\n</scripts></script>';
  assert.equal(importMapHash(html), sha('\n{"a": "&amp;"}\n</scripts>'));
  assert.equal(importMapHash('<p>no map</p><script>x()</script>'), '');
  assert.equal(inlineScriptHashes('<script src="a.js"></script>'), '');
  // Whitespace is still a body and still needs its hash.
  assert.equal(inlineScriptHashes('<script>\n</script>'), sha('\n'));
  // An unclosed script runs to the end of the document.
  assert.deepEqual(
    inlineScripts('<script>tail()').map((s) => s.body),
    ['tail()'],
  );
});

test('the import map is written once and put into each page at its marker', () => {
  const page = (head) => `<!doctype html><html><head>${head}<script type="module" src="/app.js"></script></head></html>`;
  const built = insertImportMap(page(IMPORT_MAP_MARKER));
  const maps = inlineScripts(built).filter((s) => s.type === 'importmap');
  assert.equal(maps.length, 1);
  assert.deepEqual(JSON.parse(maps[0].body), IMPORT_MAP);
  assert.equal(importMapHash(built), sha(maps[0].body));
  assert.equal(insertImportMap(page('')), page(''), 'a page without the marker stays as it is');
  const refused = [
    // what, head, message
    ['a map of its own', '<script type="importmap">{"imports": {}}</script>', /writes its own import map/],
    ['its own map beside the marker', `${IMPORT_MAP_MARKER}<script type="importmap">{}</script>`, /writes its own import map/],
    ['the marker twice', `${IMPORT_MAP_MARKER}${IMPORT_MAP_MARKER}`, /more than once/],
  ];
  for (const [what, head, message] of refused) assert.throws(() => insertImportMap(page(head)), message, what);
  // Every bare name the vendored modules import resolves through it.
  for (const name of IMPORT_MAP_NAMES) assert.ok(Object.hasOwn(IMPORT_MAP.imports, name), name);
});

test('the shipped pages take the import map from the build', () => {
  const webDir = path.join(root, 'web');
  const pages = fs.readdirSync(webDir, { recursive: true }).filter((name) => /\.html?$/.test(name) && !name.startsWith('vendor'));
  const withMap = [];
  for (const name of pages) {
    const html = fs.readFileSync(path.join(webDir, name), 'utf8');
    const built = insertImportMap(html);
    if (built !== html) withMap.push(name.split(path.sep).join('/'));
  }
  for (const name of ['index.html', 'dev/aquarium.html', 'dev/fish-school.html', 'dev/three.html']) assert.ok(withMap.includes(name), name);
});

test('script file hashes: script files only, equal digests once, in table order', () => {
  const entries = [
    { key: '/a.js', raw: Buffer.from('same') },
    { key: '/b.css', raw: Buffer.from('css') },
    { key: '/c.mjs', raw: Buffer.from('other') },
    { key: '/d/copy.js', raw: Buffer.from('same') },
    { key: '/e.json', raw: Buffer.from('{}') },
  ];
  assert.deepEqual(scriptFileHashes(entries), [sha('same'), sha('other')]);
});

test('import specifiers: statements only, never comments or text', () => {
  const source = [
    "import { a,\n  b as c } from './a.js';",
    "import * as THREE from 'three';",
    "import './side-effect.js';",
    "export * from '../b.js';",
    'export { x } from "./c.js";',
    "// import x from './commented.js';",
    "/* import './block.js'; */",
    "const re = /['\\/]*/g; const t = `\n import './in-template.js' ${ {k: 1}.k }`;",
    "const lazy = () => import('./d.js');",
    "obj.import('./method.js');",
    'const half = 4 / 2; import e from "./e.js";',
  ].join('\n');
  assert.deepEqual(importSpecifiers(source).sort(), ['../b.js', './a.js', './c.js', './d.js', './e.js', './side-effect.js', 'three']);
});

test('relative import closure follows relative imports and reports bare names', () => {
  const files = {
    'main.js': "import { x } from './lib/x.js';\nimport 'three';",
    'lib/x.js': "export * from '../shared/y.js';",
    'shared/y.js': "import { x } from '../lib/x.js'; export const y = 1;",
  };
  const read = (rel) => files[rel] ?? null;
  assert.deepEqual(relativeImportClosure(['main.js'], read), {
    files: ['lib/x.js', 'main.js', 'shared/y.js'],
    bare: ['three'],
  });
  assert.throws(() => relativeImportClosure(['missing.js'], read), /missing module missing\.js/);
  assert.throws(() => relativeImportClosure(['up.js'], (rel) => (rel === 'up.js' ? "import '../../out.js';" : null)), /outside its package/);
});

test('vendor closure of the installed packages', { skip: !fs.existsSync(path.join(nodeModules, 'three')) && 'npm ci not run' }, () => {
  const read = (rel) => {
    const file = path.join(nodeModules, rel);
    return fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : null;
  };
  const files = vendorFiles(read);
  const keys = files.map((f) => f.key);
  for (const key of [
    '/vendor/three/three.module.js',
    '/vendor/three/three.core.js',
    '/vendor/three/LICENSE',
    '/vendor/three/examples/jsm/postprocessing/EffectComposer.js',
    '/vendor/three/examples/jsm/shaders/CopyShader.js', // only through EffectComposer.js
    '/vendor/three/examples/jsm/postprocessing/MaskPass.js',
    '/vendor/three/examples/jsm/postprocessing/Pass.js',
    '/vendor/three/examples/jsm/shaders/LuminosityHighPassShader.js',
    '/vendor/three/examples/jsm/utils/SkeletonUtils.js', // through GLTFLoader.js
    '/vendor/three-quarks/three.quarks.esm.js',
    '/vendor/three-quarks/quarks.core.esm.js',
    '/vendor/three-quarks/LICENSE',
  ]) {
    assert.ok(keys.includes(key), key);
  }
  assert.equal(new Set(keys).size, keys.length);
  // Nothing of three's that the pages do not import.
  assert.ok(!keys.some((k) => k.includes('webgpu') || k.endsWith('.cjs') || k.endsWith('.min.js')), keys.join('\n'));
  for (const { file } of files) assert.ok(read(file) !== null, file);
});

test('installed packages are checked against the pins', () => {
  const pins = { dependencies: { three: '0.187.0', 'three.quarks': '0.17.0', 'quarks.core': '0.17.0' } };
  const good = { three: '0.187.0', 'three.quarks': '0.17.0', 'quarks.core': '0.17.0' };
  assert.equal(checkInstalled(pins, good), '');
  assert.match(checkInstalled(pins, {}), /node_modules\/three is missing: run "npm ci"/);
  assert.match(checkInstalled(pins, { ...good, 'quarks.core': '0.16.0' }), /quarks\.core is 0\.16\.0 but package\.json pins 0\.17\.0/);
});

test('table order is byte order and keys use forward slashes', () => {
  const keys = ['/b', '/B', '/a/z', '/a.js', '/é', '/z'];
  assert.deepEqual([...keys].sort(compareKeys), ['/B', '/a.js', '/a/z', '/b', '/z', '/é']);
  assert.equal(assetKey(path.join('fish-lab', 'ink-catalog.js')), '/fish-lab/ink-catalog.js');
});

test('layout places entries back to back in key order and refuses clashes', () => {
  const e = (key, raw, compressed) => ({ key, raw: Buffer.from(raw), compressed: Buffer.from(compressed) });
  const { records, extra, blob } = layoutBlob([e('/b.js', 'bbbb', 'BB'), e('/a.js', 'aa', 'A')], [e('icon', 'iii', 'III')]);
  assert.deepEqual(
    records.map((r) => [r.key, r.offset, r.size, r.rawSize]),
    [
      ['/a.js', 0, 1, 2],
      ['/b.js', 1, 2, 4],
    ],
  );
  assert.deepEqual([extra[0].offset, extra[0].size], [3, 3]);
  assert.equal(blob.toString(), 'ABBIII');
  assert.throws(() => layoutBlob([e('/a.js', '', ''), e('/a.js', '', '')]), /two files give the asset \/a\.js/);
});

test('C++ string literals escape everything odd', () => {
  assert.equal(cppString('/a "b"\\c??=/é\n'), '"/a \\"b\\"\\\\c\\?\\?=/\\303\\251\\012"');
  assert.equal(cppString('\x01' + '7'), '"\\0017"');
});
