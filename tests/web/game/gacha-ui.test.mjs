import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { SPECIES_CATALOG, VARIANTS, getSpeciesById } from '../../../web/game/catalog.js';
import { renderFishSVG } from '../../../web/game/gacha-ui.js';
import { checkXml } from '../../support/xml-check.mjs';

const turnOf = (markup) => Number(/rotate\((-?\d+) 120 83\)/.exec(markup)[1]);
const idsOf = (markup) => [...markup.matchAll(/ id="([^"]+)"/g)].map((m) => m[1]);
const fills = (markup) => checkXml(markup).elements.map((e) => e.attributes.get('fill'));

describe('doodle drawings', () => {
  test('every species in every variant, locked and as a texture, is one well-formed SVG in the 240 × 166 box', () => {
    for (const species of SPECIES_CATALOG) {
      for (const options of [...VARIANTS.map((v) => [v.id, {}]), ['standard', { locked: true }], ['rainbow', { texture: true, eyeRoll: true }]]) {
        const { root } = checkXml(renderFishSVG(species, ...options));
        assert.equal(root.name, 'svg');
        assert.equal(root.attributes.get('xmlns'), 'http://www.w3.org/2000/svg');
        assert.equal(root.attributes.get('viewBox'), '0 0 240 166');
        assert.equal(root.attributes.get('stroke-linejoin'), 'round');
      }
    }
  });

  test('no species, no drawing', () => {
    for (const none of [undefined, null, 'neon-tetra']) assert.equal(renderFishSVG(none), '');
  });

  test('two drawings share no id, and each refers only to its own', () => {
    const koi = getSpeciesById('prism-koi');
    const first = renderFishSVG(koi);
    const second = renderFishSVG(koi);
    const [a, b] = [idsOf(first), idsOf(second)];
    assert.equal(a.length, 2);
    assert.ok(a.every((id) => /^mr-doodle-\d+$/.test(id)));
    assert.deepEqual(
      a.filter((id) => b.includes(id)),
      [],
    );
    for (const [markup, own] of [
      [first, a],
      [second, b],
    ]) {
      const used = [...markup.matchAll(/url\(#([^)]+)\)/g)].map((m) => m[1]);
      assert.ok(used.length > 0 && used.every((id) => own.includes(id)));
    }
  });

  test('the turn: none as a texture, the catalog position otherwise, upside down for "upside"', () => {
    const cases = [
      ['neon-tetra', {}, -5],
      ['zebra-danio', {}, 2],
      ['shy-shrimp', {}, 3],
      ['upside-down', {}, 180 + ((13 * 7) % 11) - 5],
      ['upside-down', { texture: true }, 0],
      ['neon-tetra', { texture: true }, 0],
      ['bag-jelly', { locked: true }, (8 % 7) - 3],
      ['upside-down', { locked: true }, 180],
    ];
    for (const [id, options, turn] of cases)
      assert.equal(turnOf(renderFishSVG(getSpeciesById(id), 'standard', options)), turn, `${id} ${JSON.stringify(options)}`);
  });

  test('colours: the variant’s pair or the palette, a wash for all but commons and gilded', () => {
    const cases = [
      ['neon-tetra', 'standard', ['#bca8ee', '#fab56c'], false],
      ['neon-tetra', 'gilded', ['#ffc134', '#a85818'], false],
      ['neon-tetra', 'heterochromatic', ['#ff5361', '#18f6ed'], false],
      ['porcelain-guppy', 'standard', [], true],
      ['porcelain-guppy', 'gilded', ['#ffc134', '#a85818'], false],
    ];
    for (const [id, variant, flat, washed] of cases) {
      const markup = renderFishSVG(getSpeciesById(id), variant);
      const used = fills(markup);
      for (const colour of flat) assert.ok(used.includes(colour), `${id}/${variant} ${colour}`);
      assert.equal(markup.includes('<linearGradient'), washed, `${id}/${variant}`);
      assert.ok(markup.includes('stroke="#141414" stroke-width="3.7"'));
    }
    const wash = (id) => [...renderFishSVG(getSpeciesById(id)).matchAll(/stop-color="([^"]+)"/g)].map((m) => m[1]);
    assert.deepEqual(wash('betta'), ['#fffaf0', '#ffcf88', '#f06e69']);
    assert.equal(wash('aurora-empress').length, 4);
    assert.notDeepEqual(wash('aurora-empress'), wash('holy-arowana'));
    assert.deepEqual(wash('prism-koi'), wash('fortune-koi'));
  });

  test('locked: the silhouette in the ink colour with a cream question mark, no colours of the fish', () => {
    const markup = renderFishSVG(getSpeciesById('betta'), 'gilded', { locked: true });
    const used = new Set(fills(markup).filter(Boolean));
    assert.deepEqual([...used].sort(), ['#703646', '#fff6dc', 'none'].sort());
    assert.doesNotMatch(markup, /mr-doodle-/);
  });

  test('legendary cards get ornaments and corner sparkles; their textures and other rarities none', () => {
    const shapes = (id, options) => checkXml(renderFishSVG(getSpeciesById(id), 'standard', options)).elements.length;
    assert.ok(shapes('fortune-koi', {}) >= shapes('fortune-koi', { texture: true }) + 20);
    assert.equal(shapes('gold-dragon', {}), shapes('gold-dragon', { texture: true }));
  });

  test('an unknown silhouette is drawn as the tetra; the name is escaped', () => {
    const tetra = getSpeciesById('pearl-gourami');
    const odd = { ...tetra, silhouetteType: 'no-such-shape', name: '<b>"Fin" & Co</b>' };
    const markup = renderFishSVG(odd);
    checkXml(markup);
    assert.match(markup, /aria-label="&lt;b&gt;&quot;Fin&quot; &amp; Co&lt;\/b&gt;"/);
    const body = (m) => /<clipPath id="[^"]+"><path d="([^"]+)"/.exec(m)[1];
    assert.equal(body(markup), body(renderFishSVG(tetra)));
  });

  test('eyes: sunglasses for gilded, star and spiral for rainbow unless rolled', () => {
    const species = getSpeciesById('guppy');
    const glasses = renderFishSVG(species, 'gilded');
    assert.equal((glasses.match(/<rect [^>]*fill="#141414"/g) ?? []).length, 2);
    assert.match(renderFishSVG(species, 'rainbow'), /fill="#ffc93d"/);
    assert.doesNotMatch(renderFishSVG(species, 'rainbow', { eyeRoll: true }), /fill="#ffc93d"/);
  });
});
