// A bench's command line: `--name=value` flags (a bare `--name` has no
// value) apart from the plain arguments, in their order.
export function benchArgs(argv = process.argv.slice(2)) {
  const flags = Object.fromEntries(argv.filter((a) => a.startsWith('--')).map((a) => a.slice(2).split('=')));
  const args = argv.filter((a) => !a.startsWith('--'));
  return { flags, args };
}
