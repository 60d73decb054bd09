// The account panel's texts: the page's translator first, then the cloud
// table, then these English texts, so a key missing everywhere still reads
// as words rather than as its name.
import { cloudText } from '../locale-cloud.js';

export const CLOUD_FALLBACK = Object.freeze({
  cloudTitle: 'Cloud account',
  anonymous: 'Anonymous cloud account',
  cloudSignedOut: 'Not connected',
  bind: 'Link email',
  login: 'Sign in',
  devices: 'Devices',
  logout: 'Sign out',
  email: 'Email address',
  otpLabel: '6-digit code',
  otpSend: 'Send code',
  otpResend: 'Resend code',
  otpCountdown: 'Resend in {seconds}s',
  otpVerify: 'Verify',
  close: 'Close',
  otpSent: 'Enter the 6-digit code sent to your email.',
  cloudFailed: 'Cloud request failed. Please try again.',
  otpInvalid: 'Enter a valid 6-digit code.',
  cloudOtpWrong: 'That code is wrong or has expired. Check it, or send a new one.',
  cloudOtpRetry: 'Please wait before requesting another code.',
  challengeHint: 'Account verification is required. Contact support if you cannot proceed.',
  bannedHint: 'Cloud access is restricted for this account.',
  upgradeHint: 'Update Marevo to continue using cloud features.',
  cloudUpgradeMin: 'Update Marevo to version {version} or later to continue using cloud features.',
  cloudSessionExpired: 'Your cloud session has ended. Sign in again.',
  deviceEmpty: 'No devices to show.',
  deviceRevoked: 'Signed out',
  cloudDeviceUnknown: 'Unnamed device',
  // Shown by the studio's capsule, hint and sync line.
  cloudLocal: 'Local mode',
  cloudLocalHint: 'Cloud features aren’t available. Everything is saved on this computer.',
  syncOffline: 'Offline',
  syncIdle: 'Cloud sync is paused.',
  syncSyncing: 'Syncing creations…',
  syncSuccess: 'Creations are up to date.',
  syncOfflineHint: 'Offline. Pending creations are kept on this device.',
  syncPending: 'Some creations could not sync. Local copies are kept.',
  syncConflictHint: 'A creation changed on another device. The local copy was kept.',
  syncError: 'Could not complete cloud sync. Local copies are kept.',
});

const PLACEHOLDER = /\{([A-Za-z][A-Za-z0-9_]*)\}/g;

function fill(template, vars) {
  return template.replace(PLACEHOLDER, (whole, name) => {
    if (vars == null || !Object.hasOwn(vars, name) || vars[name] == null) return whole;
    return String(vars[name]);
  });
}

// The page's language, read per call so a relabelled page is followed.
function pageLanguage() {
  const lang = globalThis.document?.documentElement?.lang;
  if (typeof lang === 'string' && lang !== '') return lang;
  const browser = globalThis.navigator?.language;
  return typeof browser === 'string' && browser !== '' ? browser : 'en';
}

function translated(t, key, vars) {
  if (typeof t !== 'function') return null;
  try {
    const out = t(key, vars);
    return typeof out === 'string' && out !== '' && out !== key ? out : null;
  } catch {
    return null;
  }
}

export function createCloudCopy(t, fallback = CLOUD_FALLBACK) {
  function text(key, vars) {
    let out = translated(t, key, vars);
    if (out === null) {
      const cloud = cloudText(pageLanguage(), key, vars);
      if (cloud !== key) out = cloud;
      else out = fallback && Object.hasOwn(fallback, key) ? fallback[key] : key;
    }
    return fill(out, vars);
  }
  return Object.freeze({ text });
}
