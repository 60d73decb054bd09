// The studio page with its own module swapped for one that mounts the
// drawing board alone and leaves the board and its context in scope, so
// tests and benchmarks reach the board's state and parts without a hook in
// the page.

// The module's source. `head` runs before the mount (imports and the
// arrays the options fill), `signal`, `invoke` and `onFishSaved` are the
// options as source text, and `tail` runs after it with `board`, `ctx` and `parts`.
// Confirmations answer yes.
export function boardModule({ head = '', signal = '() => {}', invoke = 'null', onFishSaved = '() => {}', tail = '' } = {}) {
  return `
import { boardContextOf, boardPartsOf, mountDrawBoard } from '/fish-lab/draw-board.js';
${head}
const boardInvoke = ${invoke};
const board = mountDrawBoard(document, {
  signal: ${signal},
  host: boardInvoke ? { invoke: boardInvoke } : null,
  cloudRequest: () => null,
  language: () => 'en',
  onFishSaved: ${onFishSaved},
  onStarterOpened() {},
  onInkChange() {},
});
const ctx = boardContextOf(board);
const parts = boardPartsOf(board);
ctx.confirm = () => true;
${tail}
`;
}

// Serves panel.html with `source` as its module. Without `bridge` the host
// bridge is left out too, so the page runs as in a plain browser.
export async function routeBoardPage(page, source, { bridge = false } = {}) {
  if (!bridge) await page.route('**/__native/bridge.js', (route) => route.fulfill({ contentType: 'text/javascript', body: '' }));
  await page.route(/\/panel\.js(\?.*)?$/, (route) => route.fulfill({ contentType: 'text/javascript; charset=utf-8', body: source }));
}
