import assert from 'node:assert/strict';
import { test } from 'node:test';
import { INK_BY_ID, INKS_BY_TIER } from '../../../../web/fish-lab/ink-catalog.js';
import { M22_SAVE, createDrawStore } from '../../../../web/fish-lab/draw-model.js';
import { softPity } from '../../../../web/fish-lab/draw-model/preview-wallet.js';

// A random source that records each bound and answers from a script.
function scripted(answers) {
  const bounds = [];
  const random = (bound) => {
    bounds.push(bound);
    return answers.length > 0 ? answers.shift() : 0;
  };
  return { random, bounds };
}

function previewStore(record, answers = []) {
  const items = new Map(record ? [[M22_SAVE, JSON.stringify(record)]] : []);
  const storage = { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => items.set(k, v), removeItem: (k) => items.delete(k) };
  const source = scripted(answers);
  const changes = [];
  const store = createDrawStore(storage, (signal) => changes.push(signal), { random: source.random });
  return { store, source, changes, stored: () => JSON.parse(items.get(M22_SAVE)) };
}

test('starter packs give a tier-1 then a tier-3 ink, then no more, and need no brush pack', () => {
  const { store, stored } = previewStore({ brushPacks: 0, fish: [] });
  assert.equal(INK_BY_ID[store.roll(true).inkId].tier, 1);
  const second = store.roll(true);
  assert.equal(INK_BY_ID[second.inkId].tier, 3);
  assert.equal(second.isNew, true);
  assert.throws(() => store.roll(true), { message: 'starter_already_opened' });
  assert.equal(stored().starterStep, 2);
  assert.equal(stored().bag[second.inkId], 80000);
});

test('a brush pack draws tiers 1-3 by weight, with the tier-3 floor after nine draws below it', () => {
  const { store, source, stored } = previewStore({ brushPacks: 2, t3: 8, fish: [] }, [459, 0, 139, 0]);
  assert.equal(store.roll(false).tier, 1);
  assert.equal(source.bounds[0], 860);
  assert.equal(stored().t3, 9);
  const floored = store.roll(false);
  assert.equal(floored.tier, 3);
  assert.equal(source.bounds[2], 140);
  assert.equal(stored().t3, 0);
  assert.equal(stored().brushPacks, 0);
  assert.throws(() => store.roll(false), { message: 'no_brush_packs' });
});

test('an owned ink weighs 1 and an unowned one 3', () => {
  const owned = INKS_BY_TIER[3].slice(0, 3).map((ink) => ink.id);
  const { store, source } = previewStore({ brushPacks: 1, unlockedInks: owned, t3: 9, fish: [] }, [0, 3]);
  const drawn = store.roll(false);
  assert.equal(source.bounds[1], 3 + 3 * 3);
  assert.equal(drawn.inkId, INKS_BY_TIER[3][3].id);
  assert.equal(drawn.isNew, true);
});

test('one daily pack per UTC day', () => {
  const { store, stored, changes } = previewStore({ brushPacks: 1, dailyLoginDay: '2000-01-01', fish: [] });
  assert.deepEqual(store.claimDaily(), { claimed: true });
  assert.equal(stored().brushPacks, 2);
  assert.throws(() => store.claimDaily(), { message: 'daily_already_claimed' });
  assert.deepEqual(changes, ['draw']);
});

test('soft pity moves weight from the lower tiers to tiers 6 and 7', () => {
  assert.deepEqual(softPity([460, 260, 140, 80, 40, 16, 4], 64), [446, 252, 136, 77, 39, 40, 10]);
});

test('with the host the store has no preview economy', () => {
  const store = createDrawStore({ getItem: () => null, setItem() {}, removeItem() {} }, () => {}, { vault: true });
  assert.equal(store.roll, undefined);
  assert.equal(store.claimDaily, undefined);
});
