// The line the board shows for a failed save, load or vault call: always a
// text of the page's tables. A code of the host or the cloud is read through
// the pages' one failure layer and never shown as it is; only a short
// sentence of the page's own follows the general text.
import { failureOf, isCodeText } from '../../lib/failure.js';

const SHORT_MESSAGE = 60;
const CHINESE = /[\u3400-\u9fff\uf900-\ufaff]/;
const QUOTA_CODES = new Set([22, 1014]);

function isQuota(error, words) {
  const name = typeof error?.name === 'string' ? error.name : '';
  const message = typeof error?.message === 'string' ? error.message : words;
  return name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED' || QUOTA_CODES.has(error?.code) || /quota/i.test(message);
}

// t(key) gives the localized text of a board key.
export function workErrorText(error, t) {
  const words = failureOf(error).code ?? '';
  if (words === 'inkBridge') return t('inkBridge');
  if (words.includes('not_enough_ink') || words.includes('insufficient_ink')) return t('brushShort');
  if (isQuota(error, words)) return t('storageFull');
  if ((error?.name === 'RangeError' || error?.name === 'TypeError') && CHINESE.test(words)) return words;
  const detail = words && !isCodeText(words) && words.length < SHORT_MESSAGE ? ` (${words})` : '';
  return t('operationFailed') + detail;
}
