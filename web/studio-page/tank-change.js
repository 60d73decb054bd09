// One way to change the tank from the studio: with the host a command whose
// answer is the new tank state; in a plain browser the stored preview state
// takes the patch instead. Either answer goes to `apply`, a failure to
// `fail`.
import { previewTankChange } from '../studio-session.js';

export function createTankChange({ host, apply, fail }) {
  return function change(command, args, patch = args) {
    const answer = host !== null ? Promise.resolve().then(() => host.invoke(command, args)) : new Promise((resolve) => resolve(previewTankChange(patch)));
    return answer.then(apply, fail);
  };
}
