// The maximise button's state. A toggle's answer sets it; after the window
// stops resizing the host is asked again, because a window manager may
// refuse or change the state on its own. Only the newest question counts,
// and no answer to a question lands while a toggle runs.
export const RESIZE_SETTLE_MS = 80;

// `ask(name)` invokes a host command; `show(maximized)` renders the button.
export function createMaximizeControl({ ask, show, fail, setTimer = setTimeout, clearTimer = clearTimeout }) {
  let queries = 0;
  let toggles = 0;
  let toggling = 0;
  let settle = null;

  const showAnswer = (answer) => {
    if (typeof answer === 'boolean') show(answer);
  };

  // A question asked before or during a toggle, or overtaken by a newer
  // question, answers for a state that is gone.
  function query() {
    const asked = ++queries;
    const togglesAtAsk = toggling > 0 ? -1 : toggles;
    return Promise.resolve()
      .then(() => ask('is_studio_maximized'))
      .then((answer) => {
        if (asked === queries && togglesAtAsk === toggles && toggling === 0) showAnswer(answer);
      }, fail);
  }

  async function toggle() {
    toggling += 1;
    const mine = ++toggles;
    try {
      const answer = await ask('toggle_studio_maximize');
      if (mine === toggles) showAnswer(answer);
    } catch (error) {
      fail(error);
    } finally {
      toggling -= 1;
    }
  }

  function windowResized() {
    if (settle !== null) clearTimer(settle);
    settle = setTimer(() => {
      settle = null;
      query();
    }, RESIZE_SETTLE_MS);
  }

  return Object.freeze({ toggle, query, windowResized });
}
