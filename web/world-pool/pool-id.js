// Ids and names as the pool gives them. An id is a trimmed string of 1-128
// characters, or a safe integer kept as its text; a name is a string cut
// to 40 characters.
export const POOL_ID_MAX = 128;
export const POOL_NAME_MAX = 40;

export function poolIdOf(value) {
  if (Number.isSafeInteger(value)) return String(value);
  if (typeof value !== 'string') return null;
  const id = value.trim();
  return id.length >= 1 && id.length <= POOL_ID_MAX ? id : null;
}

export function poolNameOf(value) {
  if (typeof value !== 'string') return '';
  return Array.from(value.trim()).slice(0, POOL_NAME_MAX).join('');
}

// A listed like count: a number whose floor is a safe integer >= 0, or
// null for anything else ("5", Infinity, NaN, -1), which is never counted.
export function poolLikesOf(value) {
  if (typeof value !== 'number') return null;
  const likes = Math.floor(value);
  return Number.isSafeInteger(likes) && likes >= 0 ? likes : null;
}
