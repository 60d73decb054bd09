// The line the board shows for a failed save, load or vault call.
const SHORT_MESSAGE = 60;
const CHINESE = /[\u3400-\u9fff\uf900-\ufaff]/;
const QUOTA_CODES = new Set([22, 1014]);

function messageOf(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return error === undefined || error === null ? '' : String(error);
}

function isQuota(error, message) {
  const name = typeof error?.name === 'string' ? error.name : '';
  return name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED' || QUOTA_CODES.has(error?.code) || /quota/i.test(message);
}

// t(key) gives the localized text of a board key.
export function workErrorText(error, t) {
  const message = messageOf(error);
  if (message === 'inkBridge') return t('inkBridge');
  if (message.includes('not_enough_ink') || message.includes('insufficient_ink')) return t('brushShort');
  if (isQuota(error, message)) return t('storageFull');
  if ((error?.name === 'RangeError' || error?.name === 'TypeError') && CHINESE.test(message)) return message;
  const detail = message && message.length < SHORT_MESSAGE ? ` (${message})` : '';
  return t('operationFailed') + detail;
}
