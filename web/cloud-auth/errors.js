// Cloud failures as one plain record {status?, code?, retryAfter?,
// minVersion?}, whatever carried them: the host's error strings, a
// non-2xx reply's data, or a record of our own.

export const CLOUD_CODES = Object.freeze({
  noActiveSession: 'no_active_cloud_session',
  busy: 'cloud_auth_busy',
  noAnonymousSession: 'no_anonymous_session',
  invalidOtp: 'invalid_otp_format',
  stale: 'stale_cloud_session',
  offline: 'cloud_offline',
  invalidResponse: 'invalid_cloud_response',
  upgradeRequired: 'upgrade_required',
});

// The codes that mean "no network" rather than a refusal.
export const OFFLINE_CODES = Object.freeze(new Set(['cloud_offline', 'network_error', 'timeout']));

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const finiteNumber = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);

function fromRecord(value) {
  const inner = value.error;
  const out = {};
  const status = finiteNumber(value.status) ?? finiteNumber(value.statusCode);
  if (status !== undefined) out.status = status;
  let code;
  if (typeof value.code === 'string') code = value.code;
  else if (typeof inner === 'string') code = inner;
  else if (isRecord(inner) && typeof inner.code === 'string') code = inner.code;
  if (code !== undefined) out.code = code;
  const retryAfter = finiteNumber(value.retryAfter) ?? (isRecord(inner) ? finiteNumber(inner.retryAfter) : undefined);
  if (retryAfter !== undefined) out.retryAfter = retryAfter;
  const minVersion =
    typeof value.minVersion === 'string' ? value.minVersion : isRecord(inner) && typeof inner.minVersion === 'string' ? inner.minVersion : undefined;
  if (minVersion !== undefined) out.minVersion = minVersion;
  return Object.freeze(out);
}

function fromText(text) {
  try {
    const parsed = JSON.parse(text);
    if (isRecord(parsed)) return fromRecord(parsed);
  } catch {
    // Not JSON: the host's error strings are bare codes.
  }
  return Object.freeze({ code: text });
}

export function cloudError(error) {
  if (typeof error === 'string') return fromText(error);
  // A thrown Error of the page carries its words in the message only.
  if (error instanceof Error && !('code' in error) && !('status' in error)) return fromText(error.message);
  if (isRecord(error)) return fromRecord(error);
  return Object.freeze({});
}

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
  if (normal.status === 429) return 'cloudOtpRetry';
  return 'cloudFailed';
}
