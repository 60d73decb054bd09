// The pages' one way to read a failure. Whatever carried it (the host's
// error string, a JSON text of one, a non-2xx reply's data, a record of our
// own or a thrown Error of the page), failureOf gives one frozen record
// {code?, status?, retryAfter?, minVersion?}. A code is a word for the
// program, never for the user: what the user sees is a text of the locale
// tables, and `isCodeText` tells a code apart from a sentence.
import { isRecord } from './record.js';

// The codes that mean "no network" rather than a refusal.
export const OFFLINE_CODES = Object.freeze(new Set(['cloud_offline', 'network_error', 'timeout']));

export const isOfflineCode = (code) => OFFLINE_CODES.has(code);

// A code as the host and the services write them: lower-case words joined
// by "_", perhaps after the name of the command that failed
// ("vault_delete_work: not_found").
const CODE_TEXT = /^(?:[a-z][a-z0-9_]*: )?[a-z][a-z0-9]*(?:_[a-z0-9]+)*$/;

export const isCodeText = (text) => typeof text === 'string' && CODE_TEXT.test(text);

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
  return out;
}

function fromText(text) {
  try {
    const parsed = JSON.parse(text);
    if (isRecord(parsed)) return fromRecord(parsed);
  } catch {
    // Not JSON: the host's error strings are bare codes.
  }
  return { code: text };
}

function read(error) {
  if (typeof error === 'string') return fromText(error);
  // A thrown Error of the page carries its words in the message only.
  if (error instanceof Error && !('code' in error) && !('status' in error)) return fromText(error.message);
  if (isRecord(error)) return fromRecord(error);
  return {};
}

// The failure record of anything thrown or answered; `fallback` is the
// code when it carries none (an empty code counts as none).
export function failureOf(error, fallback) {
  const out = read(error);
  if ((out.code === undefined || out.code === '') && fallback !== undefined) out.code = fallback;
  return Object.freeze(out);
}

// The code alone, "" when there is none.
export const codeOf = (error) => failureOf(error).code ?? '';
