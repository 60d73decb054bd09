// The session epoch that throws away replies sent under an earlier
// account, and the one-at-a-time guard of sign-ins and sign-outs.
import { CLOUD_CODES, failure, thrown } from '../errors.js';

export const refuse = (code) => thrown(failure(code));

export function createSessionEpoch() {
  let epoch = 0;
  let transition = null;
  let disposed = false;

  // At most one sign-in, sign-out or code request at a time; starting one
  // raises the epoch, so replies to anything sent before are discarded.
  function exclusive(work) {
    if (disposed) return Promise.reject(refuse(CLOUD_CODES.stale));
    if (transition) return Promise.reject(refuse(CLOUD_CODES.busy));
    epoch += 1;
    const own = epoch;
    const run = Promise.resolve().then(() => work(own));
    transition = run;
    const clear = () => {
      if (transition === run) transition = null;
    };
    run.then(clear, clear);
    return run;
  }

  return {
    now: () => epoch,
    // Whether a reply sent under `sent` still counts.
    current: (sent) => !disposed && sent === epoch,
    raise: () => {
      epoch += 1;
    },
    exclusive,
    transition: () => transition,
    dispose() {
      disposed = true;
      epoch += 1;
    },
    disposed: () => disposed,
  };
}
