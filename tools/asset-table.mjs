// Building blocks of the embedded asset table: which files go in, the
// script hashes the page policy needs, and the generated C++ and assembly.
// Everything here is pure (file access is passed in) so it runs under
// node --test; tools/gen-assets.mjs does the I/O.
import { createHash } from 'node:crypto';
import path from 'node:path';
import { init as lexerReady, parse as parseModule } from 'es-module-lexer';

await lexerReady;

// ---------------------------------------------------------------- keys

// Table key of a file below the web folder: "/" + its relative path with
// forward slashes.
export function assetKey(relativePath) {
  return '/' + relativePath.split(path.sep).join('/').replace(/^\/+/, '');
}

// Byte order of the UTF-8 forms, the order the host bisects in.
export function compareKeys(a, b) {
  return Buffer.compare(Buffer.from(a, 'utf8'), Buffer.from(b, 'utf8'));
}

export function isScriptPath(key) {
  return /\.(m?js)$/i.test(key);
}

export function isHtmlPath(key) {
  return /\.html?$/i.test(key);
}

// ---------------------------------------------------------------- hashes

// CSP hash source of some bytes or text: 'sha256-<base64>'.
export function hashSource(content) {
  const digest = createHash('sha256').update(content).digest('base64');
  return `'sha256-${digest}'`;
}

function unique(items) {
  return [...new Set(items)];
}

// Elements whose content the HTML tokenizer reads as raw text, so a
// "<script" inside them starts no element.
const RAW_TEXT_ELEMENTS = ['style', 'textarea', 'title', 'xmp', 'iframe', 'noembed', 'noframes'];

function parseAttributes(html, from) {
  // Returns [attributes, index just past ">"]; names are lower-cased and
  // the first of a repeated attribute wins, as in a browser.
  const attrs = new Map();
  let i = from;
  const n = html.length;
  const isSpace = (c) => c === ' ' || c === '\t' || c === '\n' || c === '\f' || c === '\r';
  while (i < n) {
    while (i < n && (isSpace(html[i]) || html[i] === '/')) i++;
    if (i >= n) break;
    if (html[i] === '>') return [attrs, i + 1];
    let name = '';
    while (i < n && !isSpace(html[i]) && html[i] !== '/' && html[i] !== '>' && (html[i] !== '=' || name === '')) {
      name += html[i++];
    }
    while (i < n && isSpace(html[i])) i++;
    let value = '';
    if (html[i] === '=') {
      i++;
      while (i < n && isSpace(html[i])) i++;
      const quote = html[i];
      if (quote === '"' || quote === "'") {
        const end = html.indexOf(quote, i + 1);
        const stop = end < 0 ? n : end;
        value = html.slice(i + 1, stop);
        i = stop + 1;
      } else {
        while (i < n && !isSpace(html[i]) && html[i] !== '>') value += html[i++];
      }
    }
    const key = name.toLowerCase();
    if (!attrs.has(key)) attrs.set(key, value);
  }
  return [attrs, n];
}

// The page's inline scripts in document order: every <script> element
// without a src attribute whose text is not empty. The text is what the
// browser hashes: newlines normalised to LF, no entity decoding.
export function inlineScripts(html) {
  const text = html.replace(/^\uFEFF/, '').replace(/\r\n?/g, '\n');
  const lower = text.toLowerCase();
  const scripts = [];
  let i = 0;
  while (i < text.length) {
    const lt = text.indexOf('<', i);
    if (lt < 0) break;
    if (text.startsWith('<!--', lt)) {
      const end = text.indexOf('-->', lt + 4);
      i = end < 0 ? text.length : end + 3;
      continue;
    }
    const tag = /^<([a-zA-Z][^\s/>]*)/.exec(text.slice(lt, lt + 64));
    if (!tag) {
      i = lt + 1;
      continue;
    }
    const name = tag[1].toLowerCase();
    const [attrs, bodyStart] = parseAttributes(text, lt + tag[0].length);
    if (name !== 'script' && !RAW_TEXT_ELEMENTS.includes(name)) {
      i = bodyStart;
      continue;
    }
    const close = new RegExp(`</${name}[\\s/>]`, 'g');
    close.lastIndex = bodyStart;
    const found = close.exec(lower);
    const bodyEnd = found ? found.index : text.length;
    if (name === 'script' && !attrs.has('src')) {
      const body = text.slice(bodyStart, bodyEnd);
      if (body.length > 0) scripts.push({ type: (attrs.get('type') ?? '').trim().toLowerCase(), body });
    }
    const gt = found ? text.indexOf('>', found.index) : -1;
    i = gt < 0 ? text.length : gt + 1;
  }
  return scripts;
}

// Hash sources of the page's inline scripts, each once, joined by a space.
export function inlineScriptHashes(html) {
  return unique(inlineScripts(html).map((s) => hashSource(s.body))).join(' ');
}

// Hash source of the page's inline import map ("" when it has none).
export function importMapHash(html) {
  return unique(
    inlineScripts(html)
      .filter((s) => s.type === 'importmap')
      .map((s) => hashSource(s.body)),
  ).join(' ');
}

// Hash sources of the script files among `entries` ({ key, raw }), in
// the entries' order, equal digests once.
export function scriptFileHashes(entries) {
  return unique(entries.filter((e) => isScriptPath(e.key)).map((e) => hashSource(e.raw)));
}

// ---------------------------------------------------------------- imports

// Module specifiers of a module's static imports and re-exports and of
// its dynamic imports of a literal string, as es-module-lexer reads them
// (comments, strings, templates and regular expressions are its concern).
export function importSpecifiers(source) {
  const [imports] = parseModule(source);
  const found = [];
  for (const entry of imports) {
    if (entry.type === 'static' || entry.type === 'reexport-star') found.push(entry.specifier);
    else if (entry.type === 'dynamic' && entry.specifier !== undefined && !entry.glob) found.push(entry.specifier);
  }
  return unique(found);
}

function isRelative(specifier) {
  return specifier.startsWith('./') || specifier.startsWith('../');
}

// The entries and every module they reach through relative imports,
// as paths relative to `root` with forward slashes, sorted. Also the
// bare specifiers met on the way (resolved by the pages' import map).
// `readFile(relativePath)` returns the module's text, or null when the
// file does not exist.
export function relativeImportClosure(entries, readFile) {
  const seen = new Set();
  const bare = new Set();
  const queue = [...entries];
  while (queue.length > 0) {
    const rel = queue.shift();
    if (seen.has(rel)) continue;
    const source = readFile(rel);
    if (source === null) throw new Error(`missing module ${rel}`);
    seen.add(rel);
    for (const spec of importSpecifiers(source)) {
      if (!isRelative(spec)) {
        bare.add(spec);
        continue;
      }
      const target = path.posix.normalize(path.posix.join(path.posix.dirname(rel), spec));
      if (target.startsWith('../')) throw new Error(`${rel} imports ${spec}, outside its package`);
      queue.push(target);
    }
  }
  return { files: [...seen].sort(compareKeys), bare: [...bare].sort(compareKeys) };
}

// ---------------------------------------------------------------- vendor

export const THREE_EXAMPLE_ENTRIES = [
  'controls/OrbitControls.js',
  'loaders/GLTFLoader.js',
  'math/ConvexHull.js',
  'libs/meshopt_decoder.module.js',
  'postprocessing/EffectComposer.js',
  'postprocessing/RenderPass.js',
  'postprocessing/UnrealBloomPass.js',
  'postprocessing/ShaderPass.js',
  'postprocessing/OutputPass.js',
  'utils/BufferGeometryUtils.js',
];

// The packages the pages load, with the versions the lock pins.
export const VENDOR_PACKAGES = ['three', 'three.quarks', 'quarks.core'];

// Bare names the vendored modules may import: each has an import-map entry.
export const IMPORT_MAP_NAMES = ['three', 'quarks.core'];

// The pages' import map, written once: the build puts it into every page
// at the marker below, so the pages and the policy header agree on it.
export const IMPORT_MAP = Object.freeze({
  imports: Object.freeze({
    three: '/vendor/three/three.module.js',
    'three/addons/': '/vendor/three/examples/jsm/',
    'three.quarks': '/vendor/three-quarks/three.quarks.esm.js',
    'quarks.core': '/vendor/three-quarks/quarks.core.esm.js',
  }),
});

export const IMPORT_MAP_MARKER = '<!-- import map -->';

// The page with the import map in place of its marker; a page without the
// marker is returned as it is. Throws when a page writes a map of its own
// or holds the marker more than once.
export function insertImportMap(html) {
  if (inlineScripts(html).some((s) => s.type === 'importmap')) {
    throw new Error(`writes its own import map: put ${IMPORT_MAP_MARKER} there instead`);
  }
  const at = html.indexOf(IMPORT_MAP_MARKER);
  if (at < 0) return html;
  if (html.indexOf(IMPORT_MAP_MARKER, at + 1) >= 0) throw new Error(`holds ${IMPORT_MAP_MARKER} more than once`);
  const element = `<script type="importmap">\n${JSON.stringify(IMPORT_MAP, null, 2)}\n</script>`;
  return html.slice(0, at) + element + html.slice(at + IMPORT_MAP_MARKER.length);
}

// Which vendored files go into the table: [{ key, file }] with `file`
// relative to node_modules. `readFile(relativeToNodeModules)` returns text
// or null.
export function vendorFiles(readFile) {
  const out = [];
  const add = (key, file) => out.push({ key, file });
  const closure = (dir, entries) => {
    const { files, bare } = relativeImportClosure(entries, (rel) => readFile(`${dir}/${rel}`));
    const unknown = bare.filter((b) => !IMPORT_MAP_NAMES.includes(b));
    if (unknown.length > 0) throw new Error(`${dir} imports ${unknown.join(', ')}, which the pages cannot resolve`);
    return files;
  };
  for (const f of closure('three/build', ['three.module.js', 'three.core.js'])) add(`/vendor/three/${f}`, `three/build/${f}`);
  for (const f of closure('three/examples/jsm', THREE_EXAMPLE_ENTRIES)) {
    add(`/vendor/three/examples/jsm/${f}`, `three/examples/jsm/${f}`);
  }
  add('/vendor/three/LICENSE', 'three/LICENSE');
  for (const f of closure('three.quarks/dist', ['three.quarks.esm.js'])) {
    add(`/vendor/three-quarks/${f}`, `three.quarks/dist/${f}`);
  }
  add('/vendor/three-quarks/LICENSE', 'three.quarks/LICENSE');
  for (const f of closure('quarks.core/dist', ['quarks.core.esm.js'])) {
    add(`/vendor/three-quarks/${f}`, `quarks.core/dist/${f}`);
  }
  add('/vendor/three-quarks/quarks.core.LICENSE', 'quarks.core/LICENSE');
  return out;
}

// Checks the installed packages against the pins of package.json; returns
// the error text or "".
export function checkInstalled(packageJson, installed) {
  const pins = packageJson.dependencies ?? {};
  for (const name of VENDOR_PACKAGES) {
    const have = installed[name];
    if (have === undefined) return `node_modules/${name} is missing: run "npm ci" in the source folder first`;
    if (pins[name] !== undefined && pins[name] !== have) {
      return `node_modules/${name} is ${have} but package.json pins ${pins[name]}: run "npm ci" in the source folder`;
    }
  }
  return '';
}

// ---------------------------------------------------------------- layout

// Brotli quality: 11 for text; incompressible formats gain nothing from
// the slow levels, so they get a fast one.
const PRECOMPRESSED = /\.(png|jpe?g|webp|gif|woff2?|ktx2|ico|br|gz|zip|mp3|mp4|ogg|webm)$/i;
export function brotliQuality(key) {
  return PRECOMPRESSED.test(key) ? 5 : 11;
}

export function isTextPath(key) {
  return /\.(html?|m?js|css|json|svg|txt|gltf|md|xml|glsl|map)$/i.test(key) || !/\.[^/]+$/.test(key);
}

// Places the compressed entries back to back. `entries`: [{ key, raw,
// compressed }], any order. Returns the sorted records with their offsets
// and the blob.
export function layoutBlob(entries, extra = []) {
  const sorted = [...entries].sort((a, b) => compareKeys(a.key, b.key));
  for (let k = 1; k < sorted.length; k++) {
    if (sorted[k].key === sorted[k - 1].key) throw new Error(`two files give the asset ${sorted[k].key}`);
  }
  const records = [];
  const chunks = [];
  let offset = 0;
  for (const e of [...sorted, ...extra]) {
    records.push({ ...e, offset, size: e.compressed.length, rawSize: e.raw.length });
    chunks.push(e.compressed);
    offset += e.compressed.length;
  }
  return {
    records: records.slice(0, sorted.length),
    extra: records.slice(sorted.length),
    blob: Buffer.concat(chunks),
  };
}

// ---------------------------------------------------------------- output

// A C++ string literal for any text: printable ASCII as is, everything
// else as three-digit octal escapes (which never swallow a following digit).
export function cppString(text) {
  let out = '"';
  for (const byte of Buffer.from(text, 'utf8')) {
    const ch = String.fromCharCode(byte);
    if (ch === '"' || ch === '\\' || ch === '?') out += '\\' + ch;
    else if (byte >= 0x20 && byte < 0x7f) out += ch;
    else out += '\\' + byte.toString(8).padStart(3, '0');
  }
  return out + '"';
}

export const BLOB_SYMBOL = 'marevo_asset_blob';

function assetInitializer(r) {
  return `{${cppString(r.path ?? r.key)}, ${BLOB_SYMBOL} + ${r.offset}, ${r.size}, ${r.rawSize}, ${cppString(r.inlineHashes ?? '')}}`;
}

// The generated table. `layout` from layoutBlob (records carry
// inlineHashes); `icon` and `tray` are the extra records of the default
// window icon and the tray image.
export function renderTableCpp({ records, scriptHashes, importMapHash: mapHash, icon, tray }) {
  const lines = [];
  lines.push('// Generated by tools/gen-assets.mjs from web/ and node_modules: do not edit.');
  lines.push('#include <array>');
  lines.push('#include <cstdint>');
  lines.push('');
  lines.push('#include "app/asset_table.hpp"');
  lines.push('');
  lines.push(`extern "C" const std::uint8_t ${BLOB_SYMBOL}[];`);
  lines.push('');
  lines.push('namespace app {');
  lines.push('namespace {');
  lines.push('');
  lines.push(`const std::array<shell::Asset, ${records.length}> kAssets{{`);
  for (const r of records) lines.push(`    ${assetInitializer(r)},`);
  lines.push('}};');
  lines.push('');
  lines.push(`const shell::Asset kDefaultIcon${assetInitializer(icon)};`);
  lines.push(`const shell::Asset kTrayIcon${assetInitializer(tray)};`);
  lines.push('');
  lines.push('}  // namespace');
  lines.push('');
  lines.push('const shell::AssetTable& generated_asset_table() {');
  lines.push('  static const shell::AssetTable table{');
  lines.push('      kAssets,');
  lines.push('      {');
  for (const h of scriptHashes) lines.push(`          ${cppString(h)},`);
  lines.push('      },');
  lines.push(`      ${cppString(mapHash)},`);
  lines.push('  };');
  lines.push('  return table;');
  lines.push('}');
  lines.push('');
  lines.push('const shell::Asset& generated_default_icon() { return kDefaultIcon; }');
  lines.push('const shell::Asset& generated_tray_icon() { return kTrayIcon; }');
  lines.push('');
  lines.push('}  // namespace app');
  lines.push('');
  return lines.join('\n');
}

function asmString(text) {
  return '"' + text.replace(/\\/g, '\\\\').replace(/"/g, '\\"') + '"';
}

export function renderBlobAsm(blobPath) {
  return [
    '/* Generated by tools/gen-assets.mjs: do not edit. */',
    '    .section .rodata',
    '    .balign 16',
    `    .globl ${BLOB_SYMBOL}`,
    `    .type ${BLOB_SYMBOL}, @object`,
    `${BLOB_SYMBOL}:`,
    `    .incbin ${asmString(blobPath)}`,
    `    .size ${BLOB_SYMBOL}, . - ${BLOB_SYMBOL}`,
    '    .section .note.GNU-stack,"",@progbits',
    '',
  ].join('\n');
}
