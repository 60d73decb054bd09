// The issues one sync cycle meets, and what they hold back: a store that
// could not be read keeps its whole kind out of the cycle, a work that
// could not be read keeps that work out.
import { isOfflineCode } from '../codes.js';

export function createCycleIssues() {
  const issues = [];
  const kinds = new Set();
  const ids = new Set();
  return {
    add: (issue) => issues.push(issue),
    holdKind(kind, code) {
      issues.push({ kind, code });
      kinds.add(kind);
    },
    holdWork(id, failure) {
      issues.push({ id, ...failure });
      ids.add(id);
    },
    held: (kind, id) => kinds.has(kind) || ids.has(id),
    list: () => issues,
    offline: () => issues.some((issue) => isOfflineCode(issue.code)),
  };
}
