// Fails when the front end's modules import each other in a cycle:
//   node tools/check-imports.mjs [web-dir]
// Every .js module below web/ (the vendored libraries left out) is read with
// es-module-lexer; its relative and root-absolute imports are the edges, bare
// names (resolved by the import map) lead outside. Prints each cycle as a
// chain of paths and exits 1; otherwise says how many modules it read.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { importSpecifiers } from './asset-table.mjs';
import { stronglyConnected } from './graph.mjs';

const SKIPPED = ['vendor/'];

// The module a specifier names, as a path below the web folder, or null for
// a bare name. `from` is the importing module's path below the web folder.
export function resolveImport(from, specifier) {
  const bare = !specifier.startsWith('./') && !specifier.startsWith('../') && !specifier.startsWith('/');
  if (bare) return null;
  const plain = specifier.replace(/[?#].*$/, '');
  const joined = plain.startsWith('/') ? plain.slice(1) : path.posix.join(path.posix.dirname(from), plain);
  return path.posix.normalize(joined);
}

// modules: { path below web: source }. Returns Map path → sorted imported
// paths (modules outside the set are left out: the asset table refuses them).
export function importGraph(modules) {
  const graph = new Map();
  for (const [from, source] of Object.entries(modules)) {
    const targets = new Set();
    for (const specifier of importSpecifiers(source)) {
      const target = resolveImport(from, specifier);
      if (target !== null && Object.hasOwn(modules, target)) targets.add(target);
    }
    graph.set(from, [...targets].sort());
  }
  return graph;
}

// Every cycle of the graph, one per set of modules that reach each other,
// as a path that starts and ends at the set's first module in sort order.
export function findCycles(graph) {
  const components = stronglyConnected(graph);

  const cycles = [];
  for (const component of components) {
    const members = new Set(component);
    const start = [...members].sort()[0];
    const selfLoop = (graph.get(start) ?? []).includes(start);
    if (members.size === 1 && !selfLoop) continue;
    // The shortest way round from the start, within the component.
    const previous = new Map();
    const queue = [start];
    let found = selfLoop;
    while (queue.length > 0 && !found) {
      const node = queue.shift();
      for (const next of graph.get(node) ?? []) {
        if (!members.has(next)) continue;
        if (next === start) {
          previous.set(start, node);
          found = true;
          break;
        }
        if (!previous.has(next)) {
          previous.set(next, node);
          queue.push(next);
        }
      }
    }
    const chain = [start];
    for (let node = previous.get(start) ?? start; node !== start; node = previous.get(node)) chain.unshift(node);
    chain.unshift(start);
    cycles.push(chain);
  }
  return cycles.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
}

function readModules(webDir) {
  const modules = {};
  for (const name of fs.readdirSync(webDir, { recursive: true })) {
    const rel = name.split(path.sep).join('/');
    if (!rel.endsWith('.js') || SKIPPED.some((prefix) => rel.startsWith(prefix))) continue;
    const file = path.join(webDir, name);
    if (fs.lstatSync(file).isFile()) modules[rel] = fs.readFileSync(file, 'utf8');
  }
  return modules;
}

function main() {
  const webDir = path.resolve(process.argv[2] ?? path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'web'));
  const modules = readModules(webDir);
  const cycles = findCycles(importGraph(modules));
  for (const cycle of cycles) console.log(`import cycle: ${cycle.join(' → ')}`);
  if (cycles.length > 0) {
    console.log(`check-imports: ${cycles.length} import cycle(s) among ${Object.keys(modules).length} modules of ${webDir}`);
    process.exit(1);
  }
  console.log(`check-imports: no import cycle among ${Object.keys(modules).length} modules of ${webDir}`);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
