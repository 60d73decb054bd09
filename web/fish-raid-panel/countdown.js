// The outgoing raid's countdown on the cat pill. A time that is not a
// finite number (a reply without `endsAt` or `remainingMs`) counts as
// nothing left, so the pill never reads "NaN:NaN".
const finiteOr0 = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

// m:ss of the whole seconds left, rounded up.
export function formatCountdown(ms) {
  const seconds = Math.max(0, Math.ceil(finiteOr0(ms) / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

// The milliseconds left until `endsAt`, never below 0.
export function remainingUntil(endsAt, now) {
  return typeof endsAt === 'number' && Number.isFinite(endsAt) ? Math.max(0, endsAt - now) : 0;
}
