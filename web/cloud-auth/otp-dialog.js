// The e-mail code dialog, for signing in ("login") and for linking an
// address to the anonymous account ("bind"): an address, then the code.
import { button, element } from './dom.js';
import { failureKey } from './errors.js';

const LABEL_REDRAW_MS = 250;

function field(doc, label, input) {
  const wrap = element(doc, 'label', 'field');
  const caption = element(doc, 'span', 'label');
  wrap.append(caption, input);
  return { wrap, caption, label };
}

// deps: account, text, deadlines, clock {setTimer, clearTimer}
export function otpDialog(mode, { account, text, deadlines, clock }) {
  return ({ body, setHint, isOpen, close }) => {
    const doc = body.ownerDocument;
    const form = element(doc, 'form', 'form', { novalidate: '' });
    const email = element(doc, 'input', 'input', { type: 'email', autocomplete: 'email', maxlength: '254', name: 'email' });
    const code = element(doc, 'input', 'input otp', {
      type: 'text',
      autocomplete: 'one-time-code',
      inputmode: 'numeric',
      pattern: '[0-9]{6}',
      maxlength: '6',
      name: 'code',
    });
    const emailField = field(doc, 'email', email);
    const codeField = field(doc, 'otpLabel', code);
    const submit = element(doc, 'button', 'button button--primary', { type: 'submit' });
    const resend = button(doc, 'resend', '', () => sendTo(sentTo));
    const row = element(doc, 'div', 'form-actions');
    row.append(submit, resend);
    form.append(emailField.wrap, codeField.wrap, row);
    body.append(form);

    let phase = 'email';
    let busy = false;
    let sentTo = '';
    let timer = null;

    function countdownLabel(idle, address) {
      const seconds = deadlines.secondsLeft(address);
      return seconds > 0 ? { label: text('otpCountdown', { seconds }), blocked: true } : { label: text(idle), blocked: false };
    }

    function draw() {
      emailField.caption.textContent = text('email');
      codeField.caption.textContent = text('otpLabel');
      const inCode = phase === 'code';
      email.readOnly = inCode;
      if (inCode) email.setAttribute('readonly', '');
      else email.removeAttribute('readonly');
      codeField.wrap.hidden = !inCode;
      resend.hidden = !inCode;
      if (inCode) {
        submit.textContent = text('otpVerify');
        submit.disabled = busy;
        const again = countdownLabel('otpResend', sentTo);
        resend.textContent = again.label;
        resend.disabled = busy || again.blocked;
      } else {
        const first = countdownLabel('otpSend', email.value);
        submit.textContent = first.label;
        submit.disabled = busy || first.blocked;
      }
    }

    function tick() {
      timer = null;
      if (!isOpen()) return;
      draw();
      timer = clock.setTimer(tick, LABEL_REDRAW_MS);
    }

    async function sendTo(address) {
      if (busy || deadlines.secondsLeft(address) > 0) return;
      busy = true;
      draw();
      try {
        await account.sendCode(address, mode);
        deadlines.sent(address);
        if (!isOpen()) return;
        sentTo = address;
        phase = 'code';
        setHint('otpSent');
        code.focus?.();
      } catch (error) {
        if (error?.status === 429) deadlines.limited(address, error.retryAfter);
        setHint(failureKey(error));
      } finally {
        busy = false;
        if (isOpen()) draw();
      }
    }

    async function verify() {
      if (busy) return;
      busy = true;
      draw();
      try {
        await account.verifyCode(sentTo, code.value.trim(), mode);
        if (isOpen()) close();
      } catch (error) {
        setHint(failureKey(error));
      } finally {
        busy = false;
        if (isOpen()) draw();
      }
    }

    form.addEventListener('submit', (event) => {
      event.preventDefault?.();
      if (phase === 'code') verify();
      else sendTo(email.value);
    });
    email.addEventListener('input', () => draw());

    timer = clock.setTimer(tick, LABEL_REDRAW_MS);
    return {
      draw,
      focus: () => email.focus?.(),
      stop() {
        if (timer !== null) clock.clearTimer(timer);
        timer = null;
      },
    };
  };
}
