import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { fakeDocument } from '../../../../support/fake-dom.mjs';
import {
  WALLET_POLL_MS,
  balanceText,
  createWalletBar,
  drawToast,
  mysticButton,
  readWalletView,
  silverButton,
} from '../../../../../web/studio-page/tabs/gallery/wallet-bar.js';

const settle = () => new Promise((done) => setImmediate(done));

// The host's view of a wallet with `copper` and the given fields.
const view = (copper, fields = {}) => ({
  copper,
  gold: Math.floor(copper / 10000),
  silver: Math.floor((copper % 10000) / 100),
  remCopper: copper % 100,
  fishSilverTickets: 0,
  fishMysticTickets: 0,
  starterFishDraws: 0,
  ...fields,
});

describe('wallet bar texts', () => {
  test('the balance line, with the tickets only when there are any', () => {
    assert.equal(balanceText(readWalletView(view(123456)), 'zh-CN'), '💰 统一钱包：👑 12金 · 🪙 34银 · 🟤 56铜');
    assert.equal(
      balanceText(readWalletView(view(5, { fishSilverTickets: 2, fishMysticTickets: 1 })), 'zh-CN'),
      '💰 统一钱包：👑 0金 · 🪙 0银 · 🟤 5铜 | 🎟️ 银墨券×2 | 👑 秘境券×1',
    );
    assert.equal(balanceText(readWalletView(view(0, { fishMysticTickets: 3 })), 'zh-CN'), '💰 统一钱包：👑 0金 · 🪙 0银 · 🟤 0铜 | 👑 秘境券×3');
  });

  test('the draw buttons: tickets first, else the price and whether the copper covers it', () => {
    const cases = [
      [
        'two silver tickets',
        view(0, { fishSilverTickets: 2 }),
        { text: '🧪 银币抽墨 (用券·余2)', disabled: false },
        { text: '👑 秘境高阶抽 (100金 · T4起步)', disabled: true },
      ],
      ['first copper draw, just enough', view(300), { text: '🧪 银币抽墨 (3银 · 1%高阶)', disabled: false }, null],
      ['first copper draw, one short', view(299), { text: '🧪 银币抽墨 (3银 · 1%高阶)', disabled: true }, null],
      ['second copper draw', view(999, { starterFishDraws: 1 }), { text: '🧪 银币抽墨 (10银 · 1%高阶)', disabled: true }, null],
      ['third and later', view(3000, { starterFishDraws: 7 }), { text: '🧪 银币抽墨 (30银 · 1%高阶)', disabled: false }, null],
      ['a mystic ticket', view(0, { fishMysticTickets: 1 }), null, { text: '👑 秘境高阶抽 (用券·余1)', disabled: false }],
      ['100 gold exactly', view(1000000), null, { text: '👑 秘境高阶抽 (100金 · T4起步)', disabled: false }],
      ['one copper short of 100 gold', view(999999), null, { text: '👑 秘境高阶抽 (100金 · T4起步)', disabled: true }],
    ];
    for (const [name, raw, silver, mystic] of cases) {
      const wallet = readWalletView(raw);
      if (silver) assert.deepEqual(silverButton(wallet, 'zh-CN'), silver, name);
      if (mystic) assert.deepEqual(mysticButton(wallet, 'zh-CN'), mystic, name);
    }
  });

  test('hostile answers read as nothing or as zero, never as markup or NaN', () => {
    assert.equal(readWalletView(null), null);
    assert.equal(readWalletView([1, 2]), null);
    const odd = readWalletView({ copper: -5, gold: '<b>9</b>', silver: 1.5, remCopper: Infinity, fishSilverTickets: '2' });
    assert.equal(balanceText(odd, 'zh-CN'), '💰 统一钱包：👑 0金 · 🪙 0银 · 🟤 0铜');
  });

  test('the toast names the ink by the catalog in the page language and marks a new one', () => {
    const silver = { inkId: 't1_mist_blue', inkTier: 1, inkLabel: 'T1 微晶鳞光墨水', isNew: true };
    const cases = [
      ['zh-CN', 'silver', silver, '🧪 抽中 T1 雾霾蓝银 (NEW!) · 已入库陈列柜与画板'],
      ['en', 'silver', silver, '🧪 Drew T1 Mist Blue Silver (NEW!) · added to the gallery and the board'],
      ['es', 'silver', { ...silver, isNew: false }, '🧪 Te tocó T1 Azul niebla plateado · añadida a la galería y al tablero'],
      // An ink the catalog does not know keeps the host's label.
      ['zh-CN', 'mystic', { inkId: 'not_an_ink', inkLabel: '✨ T4 流光秘境墨水', isNew: false }, '👑 秘境高阶出货！获得 ✨ T4 流光秘境墨水 · 已入库'],
    ];
    for (const [lang, pool, drawn, expected] of cases) assert.equal(drawToast(pool, drawn, lang), expected, lang);
  });

  test('outside Simplified Chinese the bar says nothing in Chinese', () => {
    const wallet = readWalletView(view(123456, { fishSilverTickets: 2, fishMysticTickets: 1 }));
    const poor = readWalletView(view(0, { starterFishDraws: 1 }));
    assert.equal(balanceText(wallet, 'en'), '💰 Shared wallet: 👑 12 gold · 🪙 34 silver · 🟤 56 copper | 🎟️ Silver ink tickets ×2 | 👑 Mystic tickets ×1');
    for (const lang of ['en', 'ko', 'es']) {
      const texts = [balanceText(wallet, lang), silverButton(wallet, lang).text, mysticButton(wallet, lang).text];
      texts.push(silverButton(poor, lang).text, mysticButton(poor, lang).text);
      for (const line of texts) assert.doesNotMatch(line, /\p{Script=Han}/u, `${lang}: ${line}`);
    }
  });
});

// A bar over a fake host and fake timers; `answers` holds, per command,
// a list of outcomes taken in turn (the last one repeats); {hold: true}
// answers when released.
function walletBar({ answers = {} } = {}) {
  const doc = fakeDocument();
  let lang = 'zh-CN';
  const timers = [];
  const fakeTimers = {
    setTimeout(fn, ms) {
      const timer = { fn, ms, live: true };
      timers.push(timer);
      return timer;
    },
    clearTimeout(timer) {
      if (timer) timer.live = false;
    },
  };
  const calls = [];
  const held = [];
  const host = {
    invoke(name, args) {
      calls.push({ name, args });
      const list = answers[name] ?? [{ value: null }];
      const outcome = list.length > 1 ? list.shift() : list[0];
      if (outcome.hold) return new Promise((resolve) => held.push(resolve));
      return 'error' in outcome ? Promise.reject(outcome.error) : Promise.resolve(structuredClone(outcome.value));
    },
  };
  let visible = true;
  const errors = [];
  let synced = 0;
  let drawn = 0;
  const bar = createWalletBar({
    doc,
    host,
    board: { syncVault: () => synced++ },
    fail: (error) => errors.push(error),
    visible: () => visible,
    lang: () => lang,
    drawn: () => drawn++,
    timers: fakeTimers,
  });
  doc.body.append(bar.element);
  const el = (id) => doc.getElementById(id);
  return {
    bar,
    el,
    calls,
    errors,
    held,
    polls: () => calls.filter((c) => c.name === 'wallet_get_state').length,
    pending: () => timers.filter((t) => t.live),
    // Runs the live timers that are due after `ms`.
    advance(ms) {
      for (const timer of timers.filter((t) => t.live && t.ms <= ms)) {
        timer.live = false;
        timer.fn();
      }
    },
    setVisible(value) {
      visible = value;
    },
    setLang(value) {
      lang = value;
    },
    synced: () => synced,
    drawn: () => drawn,
  };
}

describe('wallet bar polling and draws', () => {
  test('before the first answer the bar names the shared wallet; then it shows the balance', async () => {
    const w = walletBar({ answers: { wallet_get_state: [{ hold: true }] } });
    assert.equal(w.el('gallery-wallet-text').textContent, '💰 统一钱包（与 Brambel 共享）');
    assert.equal(w.el('gallery-wallet-note').textContent, '纯消耗 · 不续杯');
    w.bar.start();
    await settle();
    assert.equal(w.el('gallery-wallet-silver').disabled, true, 'no draw before the wallet is known');
    w.held.shift()(view(0, { fishSilverTickets: 2 }));
    await settle();
    assert.equal(w.el('gallery-wallet-text').textContent, '💰 统一钱包：👑 0金 · 🪙 0银 · 🟤 0铜 | 🎟️ 银墨券×2');
    assert.equal(w.el('gallery-wallet-silver').textContent, '🧪 银币抽墨 (用券·余2)');
    assert.equal(w.el('gallery-wallet-silver').disabled, false);
  });

  test('one question at a time, every 3 s after the last answer, none while hidden or stopped', async () => {
    const w = walletBar({ answers: { wallet_get_state: [{ hold: true }] } });
    w.bar.start();
    w.bar.start();
    await settle();
    assert.equal(w.polls(), 1);
    w.bar.wake();
    w.advance(WALLET_POLL_MS);
    assert.equal(w.polls(), 1, 'nothing more while the answer is out');
    w.held.shift()(view(100));
    await settle();
    assert.deepEqual(
      w.pending().map((t) => t.ms),
      [WALLET_POLL_MS],
    );
    w.advance(WALLET_POLL_MS);
    await settle();
    assert.equal(w.polls(), 2);
    w.held.shift()(view(100));
    await settle();
    w.setVisible(false);
    w.advance(WALLET_POLL_MS);
    await settle();
    assert.equal(w.polls(), 2, 'not asked while hidden');
    assert.equal(w.pending().length, 0);
    w.setVisible(true);
    w.bar.wake();
    await settle();
    assert.equal(w.polls(), 3, 'asked once the page shows again');
    w.held.shift()(view(100));
    await settle();
    w.bar.stop();
    w.advance(WALLET_POLL_MS);
    await settle();
    assert.equal(w.polls(), 3, 'not asked once stopped');
  });

  test('a draw pays, refreshes the board, shows the toast and asks for the wallet again', async () => {
    const w = walletBar({
      answers: {
        wallet_get_state: [{ value: view(300) }],
        wallet_fish_ink_draw: [
          { value: { pool: 'silver', inkId: 't1_mist_blue', isNew: true, inkTier: 1, inkLabel: 'T1 微晶鳞光墨水', wallet: view(0, { starterFishDraws: 1 }) } },
        ],
      },
    });
    w.bar.start();
    await settle();
    w.el('gallery-wallet-silver').click();
    assert.equal(w.el('gallery-wallet-silver').disabled, true, 'no second draw while one runs');
    await settle();
    assert.deepEqual(
      w.calls.filter((c) => c.name === 'wallet_fish_ink_draw').map((c) => c.args),
      [{ pool: 'silver' }],
    );
    assert.equal(w.synced(), 1);
    assert.equal(w.drawn(), 1);
    assert.equal(w.el('gallery-wallet-toast').textContent, '🧪 抽中 T1 雾霾蓝银 (NEW!) · 已入库陈列柜与画板');
    assert.equal(w.el('gallery-wallet-toast').hidden, false);
    assert.equal(w.polls(), 2, 'the bar is asked again after the draw');
    assert.equal(w.pending().filter((t) => t.ms === WALLET_POLL_MS).length, 1, 'one poll waits, not two');
  });

  test('a language switch says the bar and the shown toast again in the new language', async () => {
    const w = walletBar({
      answers: {
        wallet_get_state: [{ value: view(300) }],
        wallet_fish_ink_draw: [{ value: { pool: 'silver', inkId: 't1_mist_blue', isNew: false, inkTier: 1, inkLabel: 'T1 微晶鳞光墨水', wallet: view(0) } }],
      },
    });
    w.bar.start();
    await settle();
    w.el('gallery-wallet-silver').click();
    await settle();
    w.setLang('en');
    w.bar.relocalize();
    assert.equal(w.el('gallery-wallet-toast').textContent, '🧪 Drew T1 Mist Blue Silver · added to the gallery and the board');
    assert.equal(
      w.el('gallery-wallet-text').textContent,
      '💰 Shared wallet: 👑 0 gold · 🪙 3 silver · 🟤 0 copper',
      'the wallet as the poll after the draw read it',
    );
    assert.equal(w.el('gallery-wallet-note').textContent, 'Spent once · no refills');
    assert.equal(w.el('gallery-wallet-silver').textContent, '🧪 Silver ink draw (3 silver · 1% high tier)');
  });

  test('a refused draw shows the error and gives the button back', async () => {
    const w = walletBar({
      answers: { wallet_get_state: [{ value: view(1000000) }], wallet_fish_ink_draw: [{ error: 'insufficient_copper:0:1000000' }] },
    });
    w.bar.start();
    await settle();
    w.el('gallery-wallet-mystic').click();
    await settle();
    assert.deepEqual(w.errors, ['insufficient_copper:0:1000000']);
    assert.equal(w.el('gallery-wallet-mystic').disabled, false);
    assert.equal(w.el('gallery-wallet-toast').hidden, true);
    assert.equal(w.synced(), 0);
  });
});
