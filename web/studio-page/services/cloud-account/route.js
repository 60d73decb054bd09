// The host commands the studio's cloud sends: the daily claim has a command
// of its own, which builds the request on the host side; the sync's
// `studio_sync` also reloads this window's board.
import { CLOUD_PATHS } from '../../../cloud-auth/paths.js';

// Every other request passes as it is.
export function routeCloudInvoke(invoke) {
  return (name, args) => {
    const request = args?.request;
    if (name === 'cloud_request' && request?.method === 'POST' && request.path === CLOUD_PATHS.dailyClaim && request.session === 'required') {
      return invoke('cloud_claim_daily', { expectedAccountId: request.expectedAccountId, requestId: request.body?.requestId });
    }
    return invoke(name, args);
  };
}

// The sync's `studio_sync` tells the other windows; this one reloads its
// own board (guarded), whatever the host answered.
export function syncInvoke(invoke, reloadBoard) {
  const cloudInvoke = routeCloudInvoke(invoke);
  return (name, args) => {
    if (name !== 'studio_sync') return cloudInvoke(name, args);
    return Promise.resolve()
      .then(() => invoke(name, args))
      .finally(reloadBoard);
  };
}
