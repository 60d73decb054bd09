// Checks that the host's folders depend on each other in one direction:
//   base <- platform <- shell <- commands <- subsystems <- app
// A file may include its own layer or a lower one, never a higher one, and
// the modules may not include each other in a cycle, inside a layer either.
// Inside the subsystems layer the modules keep the order of SUBSYSTEM_ORDER:
// a subsystem includes only those on an earlier row, never one beside it or
// above it, and every subsystem has its row.
//
// A module is a top-level folder of src/ with files of its own; its
// subfolders (backends, implementations) belong to it. A top-level folder
// with no files of its own only groups modules, one per subfolder
// (economy/closed_vault, economy/brush_vault, ...). Files at the root of
// src/ (the program's entry) belong to the top layer.
//
//   node tools/check-layers.mjs [source folder]
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { stronglyConnected } from './graph.mjs';

const LAYERS = ['base', 'platform', 'shell', 'commands', 'subsystems', 'app'];
const NAMED = new Map([
  ['base', 'base'],
  ['platform', 'platform'],
  ['shell', 'shell'],
  ['commands', 'commands'],
  ['app', 'app'],
]);
const ROOT_MODULE = '(entry)';

// The subsystems, lowest row first.
const SUBSYSTEM_ORDER = [
  ['economy/closed_vault', 'economy/typing_counter'],
  ['cloud'],
  ['economy/brush_vault'],
  ['catlink'],
  ['wallpaper'],
  ['desktop'],
  ['render_budget', 'studio'],
  ['updater'],
];
const SUBSYSTEM_ROW = new Map(SUBSYSTEM_ORDER.flatMap((row, index) => row.map((module) => [module, index])));
const ORDER_TEXT = SUBSYSTEM_ORDER.map((row) => row.join(', ')).join(' <- ');

const src = path.resolve(process.argv[2] ?? path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'src'));

function walk(folder, found = []) {
  for (const name of readdirSync(folder).sort()) {
    const full = path.join(folder, name);
    if (statSync(full).isDirectory()) walk(full, found);
    else if (/\.(c|cc|cpp|h|hpp)$/.test(name)) found.push(full);
  }
  return found;
}

const files = walk(src).map((full) => path.relative(src, full).split(path.sep).join('/'));
const hasOwnFiles = new Set(files.filter((f) => f.split('/').length === 2).map((f) => f.split('/')[0]));

function moduleOf(relative) {
  const parts = relative.split('/');
  if (parts.length === 1) return ROOT_MODULE;
  if (hasOwnFiles.has(parts[0]) || parts.length === 2) return parts[0];
  return `${parts[0]}/${parts[1]}`;
}

function layerOf(module) {
  if (module === ROOT_MODULE) return LAYERS.length - 1;
  const top = module.split('/')[0];
  return LAYERS.indexOf(NAMED.get(top) ?? 'subsystems');
}

const problems = [];
const edges = new Map(); // module -> Map(module -> first "file:line")
const known = new Set(files);
const SUBSYSTEMS = LAYERS.indexOf('subsystems');

for (const module of [...new Set(files.map(moduleOf))].sort()) {
  if (layerOf(module) === SUBSYSTEMS && !SUBSYSTEM_ROW.has(module)) {
    problems.push(`src/${module}: the subsystem ${module} has no row in SUBSYSTEM_ORDER (tools/check-layers.mjs): ${ORDER_TEXT}`);
  }
}

// The include of `target` (in `to`) by `from`, both subsystems, against
// their rows.
function orderProblem(from, to, target) {
  const fromRow = SUBSYSTEM_ROW.get(from);
  const toRow = SUBSYSTEM_ROW.get(to);
  if (fromRow === undefined || toRow === undefined || toRow < fromRow) return null;
  const place = toRow === fromRow ? 'beside' : 'above';
  return `${from} includes ${target} of ${to}, which the subsystem order puts ${place} ${from}; the order, lowest first: ${ORDER_TEXT}`;
}

for (const file of files) {
  const from = moduleOf(file);
  const lines = readFileSync(path.join(src, file), 'utf8').split('\n');
  lines.forEach((line, index) => {
    const match = /^\s*#\s*include\s+"([^"]+)"/.exec(line);
    if (!match) return;
    const target = match[1];
    const where = `src/${file}:${index + 1}`;
    if (!known.has(target)) {
      problems.push(`${where}: includes "${target}", which is not a file under src/`);
      return;
    }
    const to = moduleOf(target);
    if (to === from) return;
    if (layerOf(to) > layerOf(from)) {
      problems.push(`${where}: ${from} (${LAYERS[layerOf(from)]}) includes ${target} of the higher layer ${LAYERS[layerOf(to)]}`);
    }
    const order = orderProblem(from, to, target);
    if (order) problems.push(`${where}: ${order}`);
    if (!edges.has(from)) edges.set(from, new Map());
    if (!edges.get(from).has(to)) edges.get(from).set(to, where);
  });
}

// A set of modules that reach each other is a cycle.
const modules = [...new Set(files.map(moduleOf))].sort();
const graph = new Map(modules.map((module) => [module, [...(edges.get(module) ?? new Map()).keys()]]));
const cycles = stronglyConnected(graph)
  .filter((component) => component.length > 1)
  .map((component) => component.sort());

for (const component of cycles) {
  const inside = new Set(component);
  const shown = [];
  for (const from of component) {
    for (const [to, where] of edges.get(from) ?? []) if (inside.has(to)) shown.push(`    ${from} -> ${to}  (${where})`);
  }
  problems.push(`cycle between ${component.join(', ')}:\n${shown.join('\n')}`);
}

if (problems.length > 0) {
  for (const problem of problems) console.error(problem);
  console.error(`check-layers: ${problems.length} problem(s)`);
  process.exit(1);
}
const edgeCount = [...edges.values()].reduce((n, targets) => n + targets.size, 0);
console.log(`check-layers: ${modules.length} modules, ${edgeCount} dependencies, one direction, subsystems in order, no cycle`);
