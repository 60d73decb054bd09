// Gives `target` one read-only, enumerable property a getter, named as in
// `getters`, in their order.
export function defineReaders(target, getters) {
  for (const [name, get] of Object.entries(getters)) {
    Object.defineProperty(target, name, { get, enumerable: true, configurable: true });
  }
  return target;
}
