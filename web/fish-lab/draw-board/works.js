// The works list, editing, export and save (not built yet: no works).
export function installWorks(ctx) {
  return null;
}
