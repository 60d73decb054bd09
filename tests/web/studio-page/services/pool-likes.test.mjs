// The studio's handling of new pool likes: the bonus goes to the vault
// first, and the toast tells of it only once the vault took it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { text } from '../../../../web/locale.js';
import { createPoolLikes } from '../../../../web/studio-page/services/pool-likes.js';

const one = { totalNewLikes: 2, bonusKeys: 300, items: [{ id: 'p1', name: 'Nemo', delta: 2, likes: 5 }] };

// A studio whose host answers as `answer` does; `steps` notes the order.
function studio({ host = true, answer = async () => ({}), sync = async () => {}, code = 'en' } = {}) {
  const steps = [];
  const shown = [];
  const handle = createPoolLikes({
    host: host
      ? {
          invoke: async (name, args) => {
            steps.push(['invoke', name, args]);
            return answer();
          },
        }
      : null,
    syncVault: async () => {
      steps.push(['sync']);
      return sync();
    },
    toast: { show: (write) => (steps.push(['toast']), shown.push(write())) },
    text: (key, vars) => text(key, code, vars),
    language: () => code,
  });
  return { handle, steps, shown };
}

test('the bonus action goes out, the vault view follows, then the toast shows in the page language', async () => {
  const cases = [
    // what, feedback, language, toast
    ['one fish', one, 'en', '“Nemo” got 2 new likes in the world pool: +300 typing progress'],
    [
      'one fish without a name',
      { ...one, items: [{ ...one.items[0], name: '' }] },
      'en',
      '“Unnamed fish” got 2 new likes in the world pool: +300 typing progress',
    ],
    [
      'several fish, counts written for the language',
      { totalNewLikes: 1234, bonusKeys: 900, items: [{ name: 'a' }, { name: 'b' }] },
      'en',
      'Your fish got 1,234 new likes in the world pool: +900 typing progress',
    ],
    [
      'several fish in Spanish',
      { totalNewLikes: 12345, bonusKeys: 900, items: [{ name: 'a' }, { name: 'b' }] },
      'es',
      'Tus peces recibieron 12.345 me gusta nuevos en el estanque mundial: +900 de progreso',
    ],
    [
      'a name that looks like markup stays text',
      { ...one, items: [{ name: '<img src=x>' }] },
      'zh-CN',
      '「<img src=x>」在世界鱼池收到 2 个新赞，打字进度 +300',
    ],
  ];
  for (const [what, feedback, code, message] of cases) {
    const { handle, steps, shown } = studio({ code });
    assert.equal(await handle(feedback), true, what);
    assert.deepEqual(steps, [['invoke', 'vault_brush_action', { action: { kind: 'pool_bonus', keys: feedback.bonusKeys } }], ['sync'], ['toast']], what);
    assert.deepEqual(shown, [message], what);
  }
});

test('no toast when the vault refuses the bonus or there is no host; a failed view refresh still shows it', async () => {
  const refused = studio({ answer: async () => Promise.reject(new Error('clock_rollback')) });
  assert.equal(await refused.handle(one), false);
  assert.deepEqual(
    refused.steps.map((s) => s[0]),
    ['invoke'],
  );
  assert.deepEqual(refused.shown, []);

  const alone = studio({ host: false });
  assert.equal(await alone.handle(one), false);
  assert.deepEqual(alone.steps, []);

  for (const bonusKeys of [0, -150, 1.5, '300', undefined]) {
    const page = studio();
    assert.equal(await page.handle({ ...one, bonusKeys }), false, String(bonusKeys));
    assert.deepEqual(page.steps, [], String(bonusKeys));
  }

  const stale = studio({ sync: async () => Promise.reject(new Error('view')) });
  assert.equal(await stale.handle(one), true);
  assert.equal(stale.shown.length, 1);
});
