// The cloud account's failures: its codes, the record it throws, and the
// one text the panel shows for each. Reading a failure is the pages' one
// failure layer (lib/failure.js).
import { failureOf } from '../lib/failure.js';

export const CLOUD_CODES = Object.freeze({
  noActiveSession: 'no_active_cloud_session',
  busy: 'cloud_auth_busy',
  noAnonymousSession: 'no_anonymous_session',
  invalidOtp: 'invalid_otp_format',
  stale: 'stale_cloud_session',
  offline: 'cloud_offline',
  invalidResponse: 'invalid_cloud_response',
  upgradeRequired: 'upgrade_required',
  // The service's answer to a code that is wrong or no longer valid.
  wrongOtp: 'invalid_otp',
});

// The one reading of a failure, as the account module and the panel use it.
export const cloudError = (error) => failureOf(error);

export const failure = (code, extra = {}) => Object.freeze({ ...extra, code });

// A failure as the account module throws it: the record, with its code as
// the message too, for the page's readers that show or match messages.
export function thrown(error) {
  const normal = cloudError(error);
  return Object.freeze({ ...normal, message: normal.code ?? 'cloud_request_failed' });
}

export const upgradeFailure = (minVersion) => failure(CLOUD_CODES.upgradeRequired, { status: 426, minVersion: minVersion ?? null });

// The one text the panel shows for a failure.
export function failureKey(error) {
  const normal = cloudError(error);
  if (normal.code === CLOUD_CODES.offline) return 'syncOfflineHint';
  if (normal.code === CLOUD_CODES.invalidOtp) return 'otpInvalid';
  if (normal.code === CLOUD_CODES.wrongOtp) return 'cloudOtpWrong';
  if (normal.status === 429) return 'cloudOtpRetry';
  return 'cloudFailed';
}
