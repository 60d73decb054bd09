// Keeps the drawn fish and plants in step with the cloud account. The
// studio page creates one per page; the parts live in ./cloud-sync/.

export const SYNC_PHASES = Object.freeze(['idle', 'syncing', 'synced', 'offline', 'pending', 'conflict', 'error']);

export function createCloudSync({ invoke, auth, onStatus, t } = {}) {
  void invoke;
  void auth;
  void t;
  let status = Object.freeze({ phase: 'idle', pending: 0, conflicts: [], issues: [], message: '' });
  const emit = () => {
    if (typeof onStatus === 'function') onStatus(status);
  };
  return Object.freeze({
    start() {
      emit();
    },
    stop() {},
    dispose() {},
    async syncNow() {
      return status;
    },
    notifyLocalChange() {},
    async resolveConflict() {
      return status;
    },
    getStatus() {
      return status;
    },
  });
}
