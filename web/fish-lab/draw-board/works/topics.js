// Telling the other window a record changed, and the notice line's word
// on a failed change.
import { workErrorText } from '../work-errors.js';

export function createWorkTopics(ctx) {
  const signal = (...args) => {
    try {
      const sent = ctx.options.signal?.(...args);
      if (sent && typeof sent.then === 'function') sent.then(undefined, () => {});
    } catch {
      /* the other window catches up on its storage event */
    }
  };
  return {
    signal,
    changed: (mode, id) => (mode === 'plant' ? signal('draw-plant', id) : signal('draw')),
    showError: (error) => ctx.noticeWith(() => workErrorText(error, ctx.t)),
  };
}
