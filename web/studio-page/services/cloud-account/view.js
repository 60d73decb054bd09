// What the studio shows of its cloud: the capsule of the info line, the
// availability hint and the sync line, drawn from the facts it is given.
const PHASE_TEXT = Object.freeze({
  syncing: 'syncSyncing',
  synced: 'syncSuccess',
  pending: 'syncPending',
  conflict: 'syncConflictHint',
  error: 'syncError',
});

// The capsule names the account only while one is signed in: signed out
// (or after the session ended) it says so, as the dialog does.
function capsuleKey(available, offline, account) {
  if (!available) return 'cloudLocal';
  if (offline) return 'syncOffline';
  return account.accountId === null ? 'cloudSignedOut' : 'cloudTitle';
}

// doc; text(key) the cloud copy; online() the browser's word. Answers
// render({checked, available, connection, account, phase}).
export function createCloudView({ doc, text, online }) {
  const capsule = doc.getElementById('cloud-account');
  const hint = doc.getElementById('cloud-hint');
  const syncLine = doc.getElementById('cloud-sync');

  return function render({ checked, available, connection, account, phase }) {
    const offline = !online() || connection === 'offline';
    if (capsule) {
      capsule.hidden = !checked;
      capsule.textContent = text(capsuleKey(available, offline, account));
      const state = account.status === 'upgrade' ? 'upgrade_required' : account.status;
      capsule.dataset.state = !available ? 'idle' : offline ? 'offline' : state;
    }
    if (hint) {
      let key = null;
      if (!available) key = checked ? 'cloudLocalHint' : null;
      else if (offline) key = 'syncOfflineHint';
      else if (connection === 'error' && account.accountId === null) key = 'cloudFailed';
      hint.textContent = key ? text(key) : '';
      hint.hidden = key === null;
    }
    if (syncLine) {
      syncLine.hidden = !available || account.accountId === null || phase === 'idle' || phase === 'offline';
      syncLine.textContent = text(PHASE_TEXT[phase] ?? 'syncIdle');
      syncLine.dataset.state = phase;
    }
  };
}
