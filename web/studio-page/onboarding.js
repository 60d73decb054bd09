// The guided first run: a banner of three steps under the tab row. Draw and
// save a fish (the save moves the guide on by itself), open the decor,
// then finish, where the host may offer to launch at login. Finishing or
// skipping tells the host once; a refusal (a vault bound to a cloud account
// has none to finish) shows the error and keeps the step. The tray's
// replay restarts the guide, even over one that is showing.
import { element } from '../lib/element.js';

export const STEP_COUNT = 3;

const STEPS = Object.freeze({
  1: Object.freeze({ message: 'guideDrawStep', action: 'draw' }),
  2: Object.freeze({ message: 'guideDone', action: 'next' }),
  3: Object.freeze({ message: 'onboardingTank', action: 'done' }),
});

// [offer, warn] as the host answers `onboarding_autostart`; anything else
// offers nothing.
export function readAutostartOffer(answer) {
  if (!Array.isArray(answer) || answer.length < 2) return { offer: false, warn: false };
  return { offer: answer[0] === true, warn: answer[1] === true };
}

export function mountOnboarding({ doc, root, host, text, openTab, focusCanvas, fishInTank, fail }) {
  const stepLabel = element(doc, 'span', 'onboarding-step', 'onboarding-step');
  const message = element(doc, 'p', 'onboarding-text', 'onboarding-text');
  const launchRow = element(doc, 'label', 'onboarding-launch', 'onboarding-launch-row');
  const launch = element(doc, 'input', 'onboarding-launch-box', 'onboarding-launch');
  launch.type = 'checkbox';
  const launchText = element(doc, 'span', 'onboarding-launch-text');
  launchRow.append(launch, launchText);
  const warning = element(doc, 'p', 'onboarding-warning', 'onboarding-warning');
  const skip = element(doc, 'button', 'onboarding-skip', 'onboarding-skip');
  skip.type = 'button';
  const action = element(doc, 'button', 'onboarding-action', 'onboarding-action');
  action.type = 'button';
  const buttons = element(doc, 'div', 'onboarding-buttons');
  buttons.append(skip, action);
  const body = element(doc, 'div', 'onboarding-body');
  body.append(message, launchRow, warning);
  root?.replaceChildren(stepLabel, body, buttons);

  let step = 0;
  let busy = false;
  let offer = { offer: false, warn: false };
  // Each run of the guide asks for the offer once; a late answer from an
  // earlier run is dropped.
  let run = 0;

  function render() {
    if (!root) return;
    root.hidden = step === 0;
    if (step === 0) return;
    const { message: key, action: actionKey } = STEPS[step];
    stepLabel.textContent = `${step} / ${STEP_COUNT}`;
    message.textContent = text(key);
    const offered = step === STEP_COUNT && offer.offer;
    launchRow.hidden = !offered;
    launchText.textContent = text('launch');
    warning.hidden = !(offered && offer.warn && launch.checked);
    warning.textContent = text('launchWarning');
    skip.textContent = text('skip');
    action.textContent = text(actionKey);
    skip.disabled = busy;
    action.disabled = busy;
    launch.disabled = busy;
  }

  function askOffer() {
    const asked = ++run;
    offer = { offer: false, warn: false };
    if (!host) return;
    Promise.resolve()
      .then(() => host.invoke('onboarding_autostart', {}))
      .then(
        (answer) => {
          if (asked !== run) return;
          offer = readAutostartOffer(answer);
          render();
        },
        () => {
          /* no offer: the guide still runs */
        },
      );
  }

  function show(next) {
    step = next;
    if (step === STEP_COUNT && host) {
      Promise.resolve()
        .then(() => host.invoke('highlight_onboarding_tank', {}))
        .catch(() => {
          /* the highlight is a nicety */
        });
    }
    render();
  }

  function close() {
    step = 0;
    run += 1;
    render();
  }

  async function finish(completed) {
    if (busy || step === 0) return;
    const autostart = completed && step === STEP_COUNT && offer.offer ? launch.checked === true : null;
    if (!host) return close();
    busy = true;
    render();
    // A replay while the host answers restarts the guide: the answer then
    // belongs to a run that is over.
    const asked = run;
    try {
      await host.invoke('finish_onboarding', { autostart });
      if (asked !== run) return;
      busy = false;
      close();
    } catch (error) {
      if (asked !== run) return;
      busy = false;
      render();
      fail(error);
    }
  }

  function act() {
    if (busy) return;
    if (step === 1) {
      openTab('draw');
      focusCanvas();
    } else if (step === 2) {
      openTab('decor');
      show(3);
    } else if (step === 3) finish(true);
  }

  function begin(first) {
    busy = false;
    launch.checked = true;
    askOffer();
    show(first === 2 ? 2 : 1);
  }

  // Start-up shows the guide only when none is showing.
  function start(first) {
    if (step === 0) begin(first);
  }

  skip.addEventListener('click', () => finish(false));
  action.addEventListener('click', act);
  launch.addEventListener('change', render);
  render();

  return Object.freeze({
    start,
    replay: () => begin(fishInTank() ? 2 : 1),
    fishSaved() {
      if (step === 1 && !busy) show(2);
    },
    relocalize: render,
    get step() {
      return step;
    },
  });
}
