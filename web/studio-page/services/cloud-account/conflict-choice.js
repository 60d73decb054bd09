// The two ways out of a sync conflict, offered beneath the sync line while
// the sync reports one: keep this device's copy (sent over the other
// device's) or take the other device's. A choice applies to every work the
// sync reported in conflict; the row goes once the sync reports no more.
export const CONFLICT_CHOICES = Object.freeze([
  Object.freeze({ id: 'cloud-keep-local', strategy: 'keep-local', text: 'syncKeepLocal' }),
  Object.freeze({ id: 'cloud-keep-remote', strategy: 'keep-remote', text: 'syncKeepRemote' }),
]);

// doc; text(key); choose(strategy) → a promise settled when the choice
// was applied; fail(error). Answers render({available, account, phase,
// conflicts}).
export function mountConflictChoice({ doc, text, choose, fail }) {
  const row = doc.getElementById('cloud-conflict');
  const buttons = CONFLICT_CHOICES.map((choice) => [choice, doc.getElementById(choice.id)]);
  let shown = false;
  let busy = false;

  function draw() {
    if (row) row.hidden = !shown;
    for (const [choice, button] of buttons) {
      if (!button) continue;
      button.textContent = text(choice.text);
      button.disabled = busy;
    }
  }

  for (const [choice, button] of buttons) {
    button?.addEventListener('click', async () => {
      if (busy || !shown) return;
      busy = true;
      draw();
      try {
        await choose(choice.strategy);
      } catch (error) {
        fail(error);
      } finally {
        busy = false;
        draw();
      }
    });
  }

  return function render({ available, account, phase, conflicts }) {
    shown = available && account.accountId !== null && phase === 'conflict' && conflicts.length > 0;
    draw();
  };
}
