// Whether a trophy is still in its first day: the service's highlight end
// decides, else the time it was taken, else the service's own flag.
const DAY_MS = 24 * 60 * 60 * 1000;

const isTime = (value) => typeof value === 'number' && Number.isFinite(value);

export function isFirstDayHighlight(trophy, now = Date.now()) {
  if (trophy === null || typeof trophy !== 'object') return false;
  if (isTime(trophy.highlightUntil)) return now < trophy.highlightUntil;
  if (isTime(trophy.stolenAt)) return now - trophy.stolenAt < DAY_MS;
  return trophy.isFirstDayHighlight === true;
}
