// When a code may be asked for again, per address (trimmed, lower-cased).
export const RESEND_MS = 60000;

export const addressKey = (email) =>
  String(email ?? '')
    .trim()
    .toLowerCase();

export function createResendDeadlines(now) {
  const deadlines = new Map();
  return Object.freeze({
    sent: (email) => deadlines.set(addressKey(email), now() + RESEND_MS),
    // A refusal for asking too often: its own wait when it names one.
    limited(email, retryAfter) {
      const wait = typeof retryAfter === 'number' && retryAfter > 0 ? retryAfter * 1000 : RESEND_MS;
      deadlines.set(addressKey(email), now() + wait);
    },
    // Whole seconds left, rounded up; 0 when a code may be sent now.
    secondsLeft(email) {
      const left = (deadlines.get(addressKey(email)) ?? 0) - now();
      return left > 0 ? Math.ceil(left / 1000) : 0;
    },
  });
}
