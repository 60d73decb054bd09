// The record test every reader of stored or received data starts with: a
// plain object, neither null nor an array.
export const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
