// The sync status the page shows: its phase, what waits, and the phase's text.
import { cloudText } from '../locale-cloud.js';

export const SYNC_PHASES = Object.freeze(['idle', 'syncing', 'synced', 'offline', 'pending', 'conflict', 'error']);

// The text key of each phase, and the English text used when neither the
// page's translator nor the cloud texts have it.
const PHASE_TEXTS = Object.freeze({
  idle: ['syncIdle', 'Cloud sync is paused.'],
  syncing: ['syncSyncing', 'Syncing creations…'],
  synced: ['syncSuccess', 'Creations are up to date.'],
  offline: ['syncOfflineHint', 'Offline. Pending creations are kept on this device.'],
  pending: ['syncPending', 'Some creations could not sync. Local copies are kept.'],
  conflict: ['syncConflictHint', 'A creation changed on another device. The local copy was kept.'],
  error: ['syncError', 'Could not complete cloud sync. Local copies are kept.'],
});

function pageLanguage() {
  return globalThis.document?.documentElement?.lang || globalThis.navigator?.language || 'en';
}

export function phaseText(phase, t) {
  const [key, english] = PHASE_TEXTS[phase];
  if (typeof t === 'function') {
    try {
      const own = t(key);
      if (typeof own === 'string' && own !== '' && own !== key) return own;
    } catch {
      // The page's translator is optional; the cloud texts follow.
    }
  }
  const text = cloudText(pageLanguage(), key);
  return text === key ? english : text;
}

// {phase, pending, conflicts, issues, message}, plus the code of a failure
// of the whole sync.
export function makeStatus(phase, { pending = 0, conflicts = [], issues = [], code } = {}, t) {
  const status = {
    phase,
    pending,
    conflicts: Object.freeze([...conflicts]),
    issues: Object.freeze(issues.map((issue) => Object.freeze({ ...issue }))),
    message: phaseText(phase, t),
  };
  if (typeof code === 'string') status.code = code;
  return Object.freeze(status);
}
