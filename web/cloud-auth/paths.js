// The cloud's paths as the pages hand them to the host's `cloud_request`,
// written once: the account, the ink vault and the drawn works.
export const CLOUD_PATHS = Object.freeze({
  state: '/v2/state',
  anonymous: '/v2/auth/anonymous',
  emailSend: '/v2/auth/email/send',
  emailVerify: '/v2/auth/email/verify',
  logout: '/v2/auth/logout',
  devices: '/v2/auth/devices',
  brushOpen: '/v2/brush/open',
  brushSpend: '/v2/brush/spend',
  dailyClaim: '/v2/daily/claim',
  // Every work, the deleted ones too, so that a removal reaches each device.
  works: '/v2/works?includeDeleted=1',
});

// One drawn work, and its picture.
export const workPath = (id) => `/v2/works/${encodeURIComponent(id)}`;
export const workBlobPath = (id) => `${workPath(id)}/blob`;
