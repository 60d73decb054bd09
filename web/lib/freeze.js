// Freezes a table and everything it holds, so a shared record cannot be
// changed by one of its readers.

export function deepFreeze(value) {
  if (value === null || typeof value !== 'object') return value;
  for (const inner of Object.values(value)) deepFreeze(inner);
  return Object.freeze(value);
}
