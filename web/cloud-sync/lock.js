// The lock that lets one window sync at a time. Without Web Locks the page
// runs unlocked.
export function createSyncLock(locks, name) {
  return (fn) => (typeof locks?.request === 'function' ? locks.request(name, { mode: 'exclusive' }, () => fn()) : fn());
}
