// Image import onto the board (not built yet: no importer).
export function installImport(ctx) {
  return null;
}
