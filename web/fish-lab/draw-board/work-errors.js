// The line the board shows for a failed save, load or vault call: always a
// text of the page's tables. A code of the host or the cloud is read through
// the pages' one failure layer and never shown as it is; only a short
// sentence of the page's own follows the general text. The stores' fixed
// sentences are shown as their rows, in the page's language.
import { failureOf, isCodeText } from '../../lib/failure.js';
import { failureKeyOf, thrownSentence } from '../../locale/failures.js';

const SHORT_MESSAGE = 60;
const QUOTA_CODES = new Set([22, 1014]);

function isQuota(error, words) {
  const name = typeof error?.name === 'string' ? error.name : '';
  const message = typeof error?.message === 'string' ? error.message : words;
  return name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED' || QUOTA_CODES.has(error?.code) || /quota/i.test(message);
}

// t(key) gives the localized text of a board key.
export function workErrorText(error, t) {
  const known = failureKeyOf(thrownSentence(error));
  if (known !== null) return t(known);
  const words = failureOf(error).code ?? '';
  if (words === 'inkBridge') return t('inkBridge');
  if (words.includes('not_enough_ink') || words.includes('insufficient_ink')) return t('brushShort');
  if (isQuota(error, words)) return t('storageFull');
  const detail = words && !isCodeText(words) && words.length < SHORT_MESSAGE ? ` (${words})` : '';
  return t('operationFailed') + detail;
}
