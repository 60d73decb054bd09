// The launch-at-login switch: the program starts when the user logs in (on
// Linux through the session's autostart folder), so no language speaks of
// Windows or of switching the computer on.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { languages, text } from '../../../web/locale.js';

test('the launch-at-login switch says "at login" in every language', () => {
  const atLogin = { en: 'at login', 'zh-CN': '登录时', 'zh-TW': '登入時', ja: 'ログイン時', ko: '로그인 시', es: 'al iniciar sesión' };
  for (const code of languages) {
    const shown = text('launch', code);
    assert.ok(shown.includes(atLogin[code]), `${code}: ${shown}`);
    assert.doesNotMatch(shown, /Windows|开机|開機/, code);
  }
  assert.doesNotMatch(text('launchWarning', 'es'), /Windows/);
});
