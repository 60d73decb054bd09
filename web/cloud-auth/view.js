// The account panel: heading and status chip, the notice for a state that
// needs the user, the actions the state allows, a hint, and the dialog for
// devices and e-mail codes. Only table texts are shown as notice and hint;
// the address and device details go in as text.
import { deviceLine } from './devices.js';
import { button, element } from './dom.js';
import { failureKey } from './errors.js';
import { createModal } from './modal.js';
import { otpDialog } from './otp-dialog.js';

// Devices shown at most: the list is the server's.
const MAX_DEVICES = 100;

const chipState = (status) => (status === 'upgrade' ? 'upgrade_required' : status);

function noticeOf(state) {
  if (state.status === 'upgrade') return state.minVersion ? ['cloudUpgradeMin', { version: state.minVersion }] : ['upgradeHint'];
  if (state.status === 'challenge') return ['challengeHint'];
  if (state.status === 'banned') return ['bannedHint'];
  if (state.status === 'expired') return ['cloudSessionExpired'];
  return null;
}

// deps: account (the module's core), text(key, vars), deadlines, clock.
export function mountPanel(host, { account, text, deadlines, clock }) {
  const doc = host.ownerDocument;
  const lang = () => doc.documentElement?.lang || globalThis.navigator?.language || undefined;
  const panel = element(doc, 'section', 'panel');
  const header = element(doc, 'header', 'header');
  const title = element(doc, 'h2', 'title');
  const chip = element(doc, 'span', 'status');
  header.append(title, chip);
  const notice = element(doc, 'p', 'notice', { role: 'alert' });
  const actions = element(doc, 'div', 'actions');
  const hint = element(doc, 'p', 'hint', { role: 'status' });
  const modal = createModal(doc, text);
  panel.append(header, notice, actions, hint, modal.root);

  let hintKey = null;
  let signingOut = false;

  function showHint(key) {
    hintKey = key;
    hint.textContent = key ? text(key) : '';
    hint.hidden = key === null;
  }

  function devicesDialog({ body, setHint, isOpen }) {
    let list = null;
    function draw() {
      if (list === null) return;
      if (list.length === 0) {
        const empty = element(doc, 'p', 'empty');
        empty.textContent = text('deviceEmpty');
        body.replaceChildren(empty);
        return;
      }
      const rows = element(doc, 'ul', 'device-list');
      for (const device of list.slice(0, MAX_DEVICES)) {
        const row = element(doc, 'li', 'device');
        row.textContent = deviceLine(device, text, lang());
        rows.append(row);
      }
      body.replaceChildren(rows);
    }
    account.listDevices().then(
      (devices) => {
        if (!isOpen()) return;
        list = devices;
        draw();
      },
      (error) => setHint(failureKey(error)),
    );
    return { draw };
  }

  const openOtp = (mode) => modal.open(mode, otpDialog(mode, { account, text, deadlines, clock }));

  async function signOut() {
    signingOut = true;
    showHint(null);
    render(account.getState());
    try {
      await account.logout();
    } catch (error) {
      showHint(failureKey(error));
    } finally {
      signingOut = false;
      render(account.getState());
    }
  }

  function renderActions(state) {
    const buttons = [];
    if (state.status !== 'upgrade') {
      if (state.accountId !== null && state.email === null) buttons.push(button(doc, 'bind', text('bind'), () => openOtp('bind')));
      if (state.email === null) buttons.push(button(doc, 'login', text('login'), () => openOtp('login')));
      if (state.accountId !== null) {
        buttons.push(button(doc, 'devices', text('devices'), () => modal.open('devices', devicesDialog)));
        const out = button(doc, 'logout', text('logout'), signOut);
        out.disabled = signingOut;
        buttons.push(out);
      }
    }
    actions.replaceChildren(...buttons);
    actions.hidden = buttons.length === 0;
  }

  function render(state) {
    title.textContent = text('cloudTitle');
    const chipText = state.email ?? (state.accountId !== null ? text('anonymous') : text('cloudSignedOut'));
    chip.textContent = chipText;
    chip.dataset.state = chipState(state.status);
    const shown = noticeOf(state);
    notice.hidden = shown === null;
    notice.textContent = shown ? text(...shown) : '';
    notice.dataset.tone = chipState(state.status);
    renderActions(state);
    showHint(hintKey);
    if (state.status === 'upgrade' && modal.isOpen()) modal.close();
    else modal.redraw();
  }

  const unsubscribe = account.subscribe(render);
  host.append(panel);
  return function unmount() {
    unsubscribe();
    modal.close();
    panel.remove();
  };
}
