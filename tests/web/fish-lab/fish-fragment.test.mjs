// The fish fragment program as text: every variant assembles with balanced
// conditionals, declares exactly the uniforms it reads and reads none it
// lacks. Compiling on a GPU is the browser test's job.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { FISH_FRAGMENT_UNIFORMS, fishFragmentShader, fishFragmentUniformNames, INK_STYLE_CODES, LEGACY_CHANNELS } from '../../../web/fish-lab/fish-fragment.js';
import { INK_CATALOG } from '../../../web/fish-lab/ink-catalog.js';

const FLAG_NAMES = ['paper', 'ink', 'tankWater', 'legacyOverlap', 'legacyFx', 'rarity'];
const ALL_FLAGS = Array.from({ length: 1 << FLAG_NAMES.length }, (_, bits) =>
  Object.fromEntries(FLAG_NAMES.map((name, i) => [name, Boolean(bits & (1 << i))])),
);

// Enough of the GLSL preprocessor for this source: #define (object-like,
// values substituted) / #undef, #ifdef, #ifndef, #if / #elif over defined() with ! && ||, #else, #endif.
function preprocess(source, predefined = []) {
  const defined = new Set(predefined);
  const values = new Map();
  const expand = (line) => {
    for (const [name, value] of values) line = line.replace(new RegExp(`\\b${name}\\b`, 'g'), value);
    return line;
  };
  const stack = [];
  const active = () => stack.every((frame) => frame.on);
  const evaluate = (expr) => {
    const js = expr.replace(/defined\s*\(\s*(\w+)\s*\)/g, (_, name) => String(defined.has(name)));
    assert.match(js, /^[\s()!&|truefals]*$/, `unsupported condition: ${expr}`);
    return Function(`return (${js});`)();
  };
  const out = [];
  for (const line of source.split('\n')) {
    const m = /^\s*#\s*(\w+)\s*(.*)$/.exec(line);
    if (!m) {
      if (active()) out.push(expand(line));
      continue;
    }
    const [, directive, rest] = m;
    if (directive === 'ifdef' || directive === 'ifndef' || directive === 'if') {
      const value = directive === 'if' ? evaluate(rest) : defined.has(rest.trim()) === (directive === 'ifdef');
      stack.push({ on: value, taken: value });
    } else if (directive === 'elif' || directive === 'else') {
      assert.ok(stack.length > 0, `#${directive} without #if`);
      const frame = stack.at(-1);
      const value = !frame.taken && (directive === 'else' || evaluate(rest));
      frame.on = value;
      frame.taken ||= value;
    } else if (directive === 'endif') {
      assert.ok(stack.length > 0, '#endif without #if');
      stack.pop();
    } else if (active() && directive === 'define') {
      const [name, ...value] = rest.trim().split(/\s+/);
      defined.add(name);
      if (value.length) values.set(name, value.join(' '));
    } else if (active() && directive === 'undef') {
      defined.delete(rest.trim());
      values.delete(rest.trim());
    } else if (active()) out.push(line);
  }
  assert.equal(stack.length, 0, 'unbalanced #if / #endif');
  return { code: out.join('\n'), defined };
}

const stripComments = (code) => code.replace(/\/\/.*$/gm, '').replace(/\/\*[\s\S]*?\*\//g, '');

function declaredUniforms(code) {
  return new Map([...code.matchAll(/^\s*uniform\s+(\w+)\s+(\w+)\s*;/gm)].map((m) => [m[2], m[1]]));
}

describe('variants', () => {
  test('every flag combination assembles, balances its conditionals and reads only what it declares', () => {
    for (const flags of ALL_FLAGS) {
      const label = JSON.stringify(flags);
      const { code } = preprocess(stripComments(fishFragmentShader(flags)));
      const declared = declaredUniforms(code);
      assert.deepEqual([...declared.keys()].sort(), fishFragmentUniformNames(flags).sort(), label);
      for (const [name, type] of declared) assert.equal(type, FISH_FRAGMENT_UNIFORMS[name].type, `${label} ${name}`);
      const body = code.replace(/^\s*uniform\s.*$/gm, '');
      for (const name of declared.keys()) assert.match(body, new RegExp(`\\b${name}\\b`), `${label}: ${name} declared, never read`);
      for (const [name] of body.matchAll(/\bu[A-Z]\w*/g)) assert.ok(declared.has(name), `${label}: ${name} read, not declared`);
      assert.match(code, /void main\(\)/);
      assert.match(code, /gl_FragColor = vec4\(color, skin\.a\)/, `${label}: output alpha is the skin's`);
    }
  });

  const rows = [
    // flags, defines the source turns on, defines it must not
    [{}, [], ['DRAW_INK', 'T1_TANK_WATER', 'DRAW_LEGACY_OVERLAP', 'DRAW_FX', 'PAPER_CAMERA', 'RARITY_FX']],
    [{ paper: true }, ['PAPER_CAMERA'], ['DRAW_INK', 'DRAW_FX']],
    [{ ink: true, tankWater: true }, ['DRAW_INK', 'T1_TANK_WATER'], ['DRAW_FX', 'DRAW_LEGACY_OVERLAP']],
    // tank water and overlap only exist on top of ink
    [{ tankWater: true, legacyOverlap: true }, [], ['DRAW_INK', 'T1_TANK_WATER', 'DRAW_LEGACY_OVERLAP']],
    [{ ink: true, legacyOverlap: true }, ['DRAW_INK', 'DRAW_LEGACY_OVERLAP'], ['DRAW_FX']],
    // legacy layers alone; with ink they only count where they overlap
    [{ legacyFx: true }, ['DRAW_FX'], ['DRAW_INK']],
    [{ ink: true, legacyFx: true }, ['DRAW_INK'], ['DRAW_FX', 'DRAW_LEGACY_OVERLAP']],
    // a catalog fish's rarity glow, on the plain lit program
    [{ paper: true, rarity: true }, ['PAPER_CAMERA', 'RARITY_FX'], ['DRAW_INK', 'DRAW_FX']],
  ];
  test('flags pick the program variant', () => {
    for (const [flags, on, off] of rows) {
      const { defined } = preprocess(fishFragmentShader(flags));
      for (const name of on) assert.ok(defined.has(name), `${JSON.stringify(flags)} lacks ${name}`);
      for (const name of off) assert.ok(!defined.has(name), `${JSON.stringify(flags)} has ${name}`);
    }
  });

  test('a drawing without ink gets the plain lit program: no ink or effect uniforms, outside texels discarded', () => {
    const { code } = preprocess(stripComments(fishFragmentShader({ paper: true })));
    assert.deepEqual([...declaredUniforms(code).keys()].sort(), ['uIridescence', 'uLightColor', 'uLightDir', 'uMap', 'uPhase', 'uTime', 'uTint', 'uWaterHue']);
    assert.match(code, /discard;/);
  });

  test('the same source takes defines set on the material as well', () => {
    // The material may predefine the flags; the source must not redefine them.
    const source = fishFragmentShader({ ink: true, tankWater: true, paper: true });
    const { code } = preprocess(source, ['DRAW_INK', 'T1_TANK_WATER', 'PAPER_CAMERA']);
    assert.doesNotMatch(code, /#\s*define\s+(DRAW_INK|T1_TANK_WATER|PAPER_CAMERA)\b/);
  });
});

describe('styles and layers', () => {
  test('every catalog ink has a style code, and codes run by tier as the program branches on them', () => {
    const codes = Object.values(INK_STYLE_CODES);
    assert.deepEqual(
      codes,
      codes.map((_, i) => i + 1),
    );
    const tierOfCode = new Map();
    for (const ink of INK_CATALOG.inks) {
      const code = INK_STYLE_CODES[ink.style];
      assert.ok(code, `${ink.id}: style ${ink.style} has no code`);
      assert.equal(tierOfCode.get(code) ?? ink.tier, ink.tier, `${ink.style} spans tiers`);
      tierOfCode.set(code, ink.tier);
    }
    // Codes are grouped by tier in ascending order (the program's range tests).
    const tiers = [...tierOfCode.entries()].sort((a, b) => a[0] - b[0]).map(([, tier]) => tier);
    assert.deepEqual(
      tiers,
      [...tiers].sort((a, b) => a - b),
    );
    assert.deepEqual(tiers, [1, 2, 3, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7]);
  });

  test('legacy layers follow their inks: channel order, tier and body gain', () => {
    const rows = [
      ['glow', 0, 2, 0.58],
      ['pearl', 1, 1, 0.78],
      ['starlight', 2, 3, 0.76],
      ['sakura', 3, 5, 0.96],
      ['prism', 4, 7, 0.94],
      ['soulflame', 5, 6, 0.92],
      ['nebula', 6, 7, 0.94],
    ];
    assert.deepEqual(
      LEGACY_CHANNELS.map((c) => [c.name, c.channel, c.tier, c.gain]),
      rows,
    );
    for (const c of LEGACY_CHANNELS)
      assert.ok(
        c.color.every((x) => x >= 0 && x <= 1),
        c.name,
      );
  });

  test('every variant with legacy layers reads both layer textures', () => {
    for (const flags of [{ legacyFx: true }, { ink: true, legacyOverlap: true }]) {
      const { code } = preprocess(stripComments(fishFragmentShader(flags)));
      assert.match(code, /texture\(uDrawFX,/);
      assert.match(code, /texture\(uDrawFX2,/);
    }
  });
});
