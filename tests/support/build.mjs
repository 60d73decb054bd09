// The build folder the node suites and benchmarks run against: $MAREVO_BUILD
// (make test and make bench set it), else build/ in this checkout.
import { resolve } from 'node:path';

export const buildDir = process.env.MAREVO_BUILD ?? resolve(import.meta.dirname, '../../build');
