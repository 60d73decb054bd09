// The signed snapshots the cloud's replies carry: the newest revision of
// the signed-in account is kept, its status follows, and a newer one is
// handed to onSnapshot; a sign-in's reply becomes the new account.
import { isRecord } from '../../lib/record.js';
import { CLOUD_CODES } from '../errors.js';
import { accountState } from './record.js';
import { refuse } from './session.js';

export const SNAPSHOT_STATUSES = new Set(['active', 'challenge', 'banned']);

// The signed snapshot a reply carries: its `snapshot`, or the data itself
// when that has a payload.
function snapshotOf(data) {
  if (isRecord(data?.snapshot)) return data.snapshot;
  return isRecord(data) && isRecord(data.payload) ? data : null;
}

// record: the account record; onSnapshot(snapshot) or null; report(error).
export function createSnapshots({ record, onSnapshot, report }) {
  let revision = -1;

  function accept(value, riskStatus) {
    const state = record.get();
    const payload = value?.payload;
    if (!isRecord(payload) || payload.v !== 2 || state.accountId === null || payload.accountId !== state.accountId) return;
    if (!Number.isSafeInteger(payload.revision) || payload.revision < revision) return;
    const newer = payload.revision > revision;
    revision = payload.revision;
    const status = payload.status ?? riskStatus;
    if (SNAPSHOT_STATUSES.has(status) && state.status !== 'upgrade' && status !== state.status) record.mark(status);
    if (newer && typeof onSnapshot === 'function') {
      try {
        onSnapshot(value);
      } catch (error) {
        report(error);
      }
    }
  }

  function offer(data) {
    const snapshot = snapshotOf(data);
    if (snapshot) accept(snapshot, data.riskStatus);
  }

  function adopt(reply) {
    const data = reply?.data;
    const snapshot = snapshotOf(data);
    const payload = snapshot?.payload;
    const account = typeof data?.accountId === 'string' ? data.accountId : payload?.accountId;
    const valid =
      isRecord(payload) &&
      typeof account === 'string' &&
      account !== '' &&
      payload.accountId === account &&
      payload.v === 2 &&
      Number.isSafeInteger(payload.revision) &&
      SNAPSHOT_STATUSES.has(payload.status);
    if (!valid) throw refuse(CLOUD_CODES.invalidResponse);
    if (account !== record.get().accountId) revision = -1;
    record.publish(accountState(account, typeof data.email === 'string' && data.email !== '' ? data.email : null, payload.status));
    accept(snapshot, data.riskStatus);
    return record.get();
  }

  return {
    offer,
    adopt,
    forget: () => {
      revision = -1;
    },
  };
}
