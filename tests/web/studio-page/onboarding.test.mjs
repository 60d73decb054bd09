import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { fakeDocument } from '../../support/fake-dom.mjs';
import { mountOnboarding } from '../../../web/studio-page/onboarding.js';

const settle = () => new Promise((done) => setImmediate(done));

// A banner over a fake host: `answers` maps a command to a value, to
// {error} for a refusal, or to a function answering its arguments.
// `inTank` is a value or a function read at each replay.
function banner({ answers = {}, inTank = false, withHost = true } = {}) {
  const doc = fakeDocument();
  const root = doc.createElement('div');
  root.id = 'onboarding-banner';
  doc.body.append(root);
  const calls = [];
  const tabs = [];
  const errors = [];
  let focused = 0;
  const host = {
    invoke(name, args) {
      calls.push({ name, args });
      const answer = answers[name];
      if (typeof answer === 'function') return answer(args);
      if (answer && typeof answer === 'object' && 'error' in answer) return Promise.reject(answer.error);
      return Promise.resolve(answer ?? null);
    },
  };
  const guide = mountOnboarding({
    doc,
    root,
    host: withHost ? host : null,
    text: (key) => `<${key}>`,
    openTab: (name) => tabs.push(name),
    focusCanvas: () => focused++,
    fishInTank: () => (typeof inTank === 'function' ? inTank() : inTank),
    fail: (error) => errors.push(error),
  });
  const el = (id) => doc.getElementById(id);
  return {
    guide,
    root,
    el,
    calls,
    tabs,
    errors,
    focused: () => focused,
    finishes: () => calls.filter((c) => c.name === 'finish_onboarding').map((c) => c.args),
    shows: () => ({
      step: root.hidden ? null : el('onboarding-step').textContent,
      text: el('onboarding-text').textContent,
      action: el('onboarding-action').textContent,
      launch: !el('onboarding-launch-row').hidden,
      warning: !el('onboarding-warning').hidden,
    }),
  };
}

describe('the guided first run', () => {
  test('draw, a saved fish, next and done walk the three steps', async () => {
    const b = banner({ answers: { onboarding_autostart: [true, false] } });
    assert.equal(b.root.hidden, true, 'hidden until started');
    b.guide.start(1);
    await settle();
    assert.deepEqual(b.shows(), { step: '1 / 3', text: '<guideDrawStep>', action: '<draw>', launch: false, warning: false });
    b.el('onboarding-action').click();
    assert.deepEqual(b.tabs, ['draw']);
    assert.equal(b.focused(), 1);
    assert.equal(b.guide.step, 1, 'drawing keeps the step');
    b.guide.fishSaved();
    assert.deepEqual(b.shows(), { step: '2 / 3', text: '<guideDone>', action: '<next>', launch: false, warning: false });
    b.guide.fishSaved();
    assert.equal(b.guide.step, 2, 'a second fish changes nothing');
    b.el('onboarding-action').click();
    assert.deepEqual(b.tabs, ['draw', 'decor']);
    assert.deepEqual(b.shows(), { step: '3 / 3', text: '<onboardingTank>', action: '<done>', launch: true, warning: false });
    assert.equal(b.el('onboarding-launch').checked, true, 'launch is checked at first');
    await settle();
    assert.equal(b.calls.filter((c) => c.name === 'highlight_onboarding_tank').length, 1);
    b.el('onboarding-action').click();
    await settle();
    assert.deepEqual(b.finishes(), [{ autostart: true }]);
    assert.equal(b.root.hidden, true);
    assert.equal(b.guide.step, 0);
    assert.deepEqual(b.errors, []);
  });

  test('what finish_onboarding is told, by how the guide ends', async () => {
    const cases = [
      { name: 'skip at step 1', offer: [true, false], skipAt: 1, want: { autostart: null } },
      { name: 'skip at step 3 with the offer', offer: [true, false], skipAt: 3, want: { autostart: null } },
      { name: 'done with the offer, box unchecked', offer: [true, true], uncheck: true, want: { autostart: false } },
      { name: 'done with the offer, box checked', offer: [true, true], want: { autostart: true } },
      { name: 'done without the offer', offer: [false, true], want: { autostart: null } },
      { name: 'done when the offer could not be asked', offer: { error: 'studio_only' }, want: { autostart: null } },
    ];
    for (const { name, offer, skipAt, uncheck, want } of cases) {
      const b = banner({ answers: { onboarding_autostart: offer } });
      b.guide.start(1);
      await settle();
      if (skipAt !== 1) {
        b.guide.fishSaved();
        b.el('onboarding-action').click();
      }
      if (uncheck) {
        b.el('onboarding-launch').checked = false;
        b.el('onboarding-launch').fire('change');
      }
      b.el(skipAt ? 'onboarding-skip' : 'onboarding-action').click();
      await settle();
      assert.deepEqual(b.finishes(), [want], name);
      assert.equal(b.root.hidden, true, name);
    }
  });

  test('the launch warning shows beneath the checked box only when the host warns', async () => {
    const b = banner({ answers: { onboarding_autostart: [true, true] } });
    b.guide.start(2);
    await settle();
    b.el('onboarding-action').click();
    assert.deepEqual([b.shows().launch, b.shows().warning], [true, true]);
    assert.equal(b.el('onboarding-warning').textContent, '<launchWarning>');
    b.el('onboarding-launch').checked = false;
    b.el('onboarding-launch').fire('change');
    assert.equal(b.shows().warning, false);
  });

  test("a refusal, the cloud-bound vault's too, shows the error and keeps the step", async () => {
    const cases = [
      { error: 'Tampered', at: 1, button: 'onboarding-skip' },
      { error: 'onboarding_unavailable_for_cloud', at: 1, button: 'onboarding-skip' },
      { error: 'onboarding_unavailable_for_cloud', at: 3, button: 'onboarding-action' },
    ];
    for (const { error, at, button } of cases) {
      const name = `${error} at step ${at}`;
      const b = banner({ answers: { finish_onboarding: { error } } });
      b.guide.start(at === 3 ? 2 : 1);
      if (at === 3) b.el('onboarding-action').click();
      b.el(button).click();
      assert.equal(b.el('onboarding-skip').disabled, true, `${name}: busy while the host answers`);
      await settle();
      assert.deepEqual(b.errors, [error], name);
      assert.equal(b.shows().step, `${at} / 3`, name);
      assert.equal(b.guide.step, at, name);
      assert.equal(b.el('onboarding-skip').disabled, false, name);
      assert.equal(b.el('onboarding-action').disabled, false, name);
    }
  });

  test('replay restarts the guide, showing or not: at step 2 with a drawn fish in the tank, else at 1', () => {
    const cases = [
      { name: 'no guide, a fish in the tank', inTank: true, want: '2 / 3' },
      { name: 'no guide, no fish', inTank: false, want: '1 / 3' },
      { name: 'showing step 3, a fish in the tank', showing: 3, inTank: true, want: '2 / 3' },
      { name: 'showing step 2, the fish taken out', showing: 2, inTank: false, want: '1 / 3' },
    ];
    for (const { name, showing, inTank, want } of cases) {
      const b = banner({ inTank });
      if (showing) {
        b.guide.start(2);
        if (showing === 3) b.el('onboarding-action').click();
        assert.equal(b.guide.step, showing, name);
      }
      b.guide.replay();
      assert.equal(b.shows().step, want, name);
      b.guide.start(1);
      assert.equal(b.shows().step, want, `${name}: start-up never restarts a showing guide`);
    }
  });

  test('a replay while the host answers a finish: the late answer leaves the new guide alone', async () => {
    for (const outcome of ['finished', 'refused']) {
      let answer;
      const b = banner({
        answers: { finish_onboarding: () => new Promise((resolve, reject) => (answer = outcome === 'finished' ? resolve : reject)) },
      });
      b.guide.start(1);
      b.el('onboarding-skip').click();
      await settle();
      b.guide.replay();
      assert.equal(b.el('onboarding-skip').disabled, false, `${outcome}: the new guide is not busy`);
      answer('Tampered');
      await settle();
      assert.equal(b.shows().step, '1 / 3', outcome);
      assert.deepEqual(b.errors, [], outcome);
      b.el('onboarding-skip').click();
      assert.equal(b.finishes().length, 2, `${outcome}: the new guide can finish`);
    }
  });

  test('in a plain browser the guide runs and closes without asking anything', () => {
    const b = banner({ withHost: false });
    b.guide.start(1);
    b.el('onboarding-skip').click();
    assert.equal(b.root.hidden, true);
    assert.deepEqual(b.calls, []);
  });
});
