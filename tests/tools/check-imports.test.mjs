import assert from 'node:assert/strict';
import { test } from 'node:test';
import { findCycles, importGraph, resolveImport } from '../../tools/check-imports.mjs';

test('imports resolve below the web folder; bare names lead outside', () => {
  const cases = [
    // from, specifier, module
    ['app.js', './tank-page/hud.js', 'tank-page/hud.js'],
    ['tank-page/renderer.js', '../aquarium.js', 'aquarium.js'],
    ['dev/aquarium.js', '/aquarium.js', 'aquarium.js'],
    ['a/b.js', './c.js?copy=1#x', 'a/c.js'],
    ['aquarium.js', 'three', null],
    ['aquarium.js', 'three/addons/controls/OrbitControls.js', null],
  ];
  for (const [from, specifier, expected] of cases) assert.equal(resolveImport(from, specifier), expected, `${from} ${specifier}`);
});

test('cycles are found once per knot, through static, re-exported and dynamic imports', () => {
  const cases = [
    // what, modules, cycles
    ['a chain', { 'a.js': "import './b.js';", 'b.js': "import './c.js';", 'c.js': '' }, []],
    ['two modules', { 'x/a.js': "import { b } from './b.js';", 'x/b.js': "export { a } from './a.js';" }, [['x/a.js', 'x/b.js', 'x/a.js']]],
    ['itself', { 'self.js': "import('./self.js');" }, [['self.js', 'self.js']]],
    [
      'a ring of three beside a chain',
      { 'p.js': "import './q.js';", 'q.js': "export * from './r.js';", 'r.js': "import '/p.js'; import './s.js';", 's.js': '' },
      [['p.js', 'q.js', 'r.js', 'p.js']],
    ],
    [
      'two knots',
      { 'a.js': "import './b.js';", 'b.js': "import './a.js';", 'c.js': "import './d.js';", 'd.js': "import './c.js';" },
      [
        ['a.js', 'b.js', 'a.js'],
        ['c.js', 'd.js', 'c.js'],
      ],
    ],
    [
      'comments, texts and outside modules are no edges',
      { 'a.js': "// import './b.js';\nconst t = \"import './b.js'\"; import 'three'; import './gone.js';", 'b.js': "import './a.js';" },
      [],
    ],
  ];
  for (const [what, modules, cycles] of cases) assert.deepEqual(findCycles(importGraph(modules)), cycles, what);
});
