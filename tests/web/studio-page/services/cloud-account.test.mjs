// The studio's cloud wiring over a fake bridge and document: local mode,
// the restore attempts, the capsule, hint and sync line, the daily claim's
// own command, the board's request function, and the choice offered for
// a sync conflict.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { workErrorText } from '../../../../web/fish-lab/draw-board/work-errors.js';
import { text } from '../../../../web/locale.js';
import { mountCloudAccount, routeCloudInvoke } from '../../../../web/studio-page/services/cloud-account.js';
import { fakeDocument } from '../../../support/fake-dom.mjs';
import { settle } from '../../../support/fake-timers.mjs';
import { fakeBridge, held, signedIn } from '../../../support/fake-cloud-bridge.mjs';

function studioDocument() {
  const doc = fakeDocument();
  doc.documentElement.lang = 'en';
  const dialog = doc.createElement('dialog');
  dialog.id = 'cloud-dialog';
  dialog.open = false;
  dialog.showModal = () => {
    dialog.open = true;
  };
  dialog.close = () => {
    dialog.open = false;
  };
  for (const [tag, id] of [
    ['div', 'cloud-auth-host'],
    ['p', 'cloud-hint'],
    ['p', 'cloud-sync'],
  ]) {
    const node = doc.createElement(tag);
    node.id = id;
    dialog.append(node);
  }
  const choice = doc.createElement('div');
  choice.id = 'cloud-conflict';
  choice.hidden = true;
  for (const id of ['cloud-keep-local', 'cloud-keep-remote']) {
    const button = doc.createElement('button');
    button.id = id;
    choice.append(button);
  }
  dialog.append(choice);
  const capsule = doc.createElement('button');
  capsule.id = 'cloud-account';
  doc.body.append(dialog, capsule);
  return doc;
}

// The studio's cloud on a fake bridge; the sync is a stand-in that keeps
// what it was given, and answers resolveConflict with `resolve(id,
// strategy, sync)`.
function studio(routes, { online = true, t = (key) => key, resolve = async () => {} } = {}) {
  const doc = studioDocument();
  const bridge = fakeBridge(routes);
  const net = { online };
  const syncs = [];
  const failures = [];
  // The board reads its vault through the cloud when it is given a
  // request function, as the drawing board does.
  const board = {
    synced: 0,
    reloaded: 0,
    failures: [],
    async syncVault() {
      board.synced++;
      const request = cloud.inkRequest();
      if (request) await request('GET', '/v2/state', {}).catch((error) => board.failures.push(error.code));
    },
  };
  const cloud = mountCloudAccount({
    doc,
    win: doc.defaultView,
    host: { invoke: bridge.invoke },
    t,
    board,
    reloadBoard: () => board.reloaded++,
    fail: (error) => failures.push(error),
    online: () => net.online,
    createSync(options) {
      const sync = {
        options,
        started: 0,
        disposed: 0,
        resolved: [],
        start: () => sync.started++,
        dispose: () => sync.disposed++,
        resolveConflict(id, strategy) {
          sync.resolved.push([id, strategy]);
          return resolve(id, strategy, sync);
        },
      };
      syncs.push(sync);
      return sync;
    },
  });
  const node = (id) => doc.getElementById(id);
  const capsule = () => {
    const button = node('cloud-account');
    return [button.hidden, button.textContent, button.dataset.state];
  };
  const hint = () => (node('cloud-hint').hidden ? null : node('cloud-hint').textContent);
  return { doc, bridge, net, syncs, failures, board, cloud, node, capsule, hint, win: doc.defaultView };
}

const AVAILABLE = { cloud_available: true };

describe('studio cloud', () => {
  test('without a cloud: "Local mode", its hint, and never a cloud request', async () => {
    for (const answer of [false, () => Promise.reject('unknown command'), null]) {
      const s = studio(answer === null ? {} : { cloud_available: answer });
      await s.cloud.check();
      s.node('cloud-account').click();
      s.win.fire('online');
      await settle();
      assert.deepEqual(s.capsule(), [false, 'Local mode', 'idle'], String(answer));
      assert.equal(s.hint(), 'Cloud features aren’t available. Everything is saved on this computer.');
      assert.equal(s.node('cloud-sync').hidden, true);
      assert.equal(s.node('cloud-auth-host').children.length, 0);
      assert.equal(s.bridge.requests().length, 0);
      assert.equal(s.syncs.length, 0);
      assert.equal(s.cloud.inkRequest(), null);
    }
    // A plain browser has no host at all.
    const doc = studioDocument();
    const cloud = mountCloudAccount({ doc, win: doc.defaultView, host: null, t: (key) => key, board: null });
    await cloud.check();
    assert.equal(doc.getElementById('cloud-account').textContent, 'Local mode');
  });

  test('with a cloud the panel mounts, the sync starts and the account is restored at load', async () => {
    const s = studio({ ...AVAILABLE, 'GET /v2/state': signedIn('acct-a') });
    assert.equal(s.capsule()[0], true, 'hidden until the host answered');
    await s.cloud.check();
    await settle();
    assert.deepEqual(s.capsule(), [false, 'Cloud account', 'active']);
    assert.equal(s.hint(), null);
    assert.equal(s.node('cloud-auth-host').byClass('mr-cloud-panel').length, 1);
    assert.equal(s.syncs[0].started, 1);
    assert.equal(s.syncs[0].options.auth.getState().accountId, 'acct-a');
    assert.equal(s.board.synced, 1, 'a new account re-reads the vault');
    assert.deepEqual(s.board.failures, []);
    s.node('cloud-account').click();
    await settle();
    assert.equal(s.node('cloud-dialog').open, true);
    assert.equal(s.bridge.sent('GET /v2/state'), 2, 'restored once, then read by the board');
  });

  test('restore outcomes: signed out counts as restored, busy is ignored, offline waits for the online event', async () => {
    const signedOut = studio({ ...AVAILABLE, 'GET /v2/state': () => Promise.reject('cloud_signed_out') });
    await signedOut.cloud.check();
    await settle();
    signedOut.node('cloud-account').click();
    signedOut.win.fire('online');
    await settle();
    assert.equal(signedOut.bridge.sent('GET /v2/state'), 1);
    assert.deepEqual(signedOut.capsule(), [false, 'Not connected', 'signed-out']);
    assert.equal(signedOut.hint(), null);

    const offline = studio({ ...AVAILABLE, 'GET /v2/state': () => Promise.reject('cloud_offline') });
    await offline.cloud.check();
    await settle();
    assert.deepEqual(offline.capsule(), [false, 'Offline', 'offline']);
    assert.equal(offline.hint(), 'Offline. Pending creations are kept on this device.');
    offline.bridge.route('GET /v2/state', signedIn('acct-a'));
    offline.win.fire('online');
    await settle();
    assert.deepEqual(offline.capsule(), [false, 'Cloud account', 'active']);

    const failing = studio({ ...AVAILABLE, 'GET /v2/state': () => Promise.reject('cloud_transport_failed') });
    await failing.cloud.check();
    await settle();
    assert.equal(failing.hint(), 'Cloud request failed. Please try again.');
    failing.bridge.route('GET /v2/state', signedIn('acct-a'));
    failing.node('cloud-account').click();
    await settle();
    assert.equal(failing.hint(), null);
    assert.equal(failing.bridge.sent('GET /v2/state'), 3, 'two restores, then the board reads its vault');

    const browserOffline = studio({ ...AVAILABLE, 'GET /v2/state': signedIn('acct-a') }, { online: false });
    await browserOffline.cloud.check();
    browserOffline.node('cloud-account').click();
    await settle();
    assert.equal(browserOffline.bridge.calls.length, 1, 'only cloud_available');
    assert.deepEqual(browserOffline.capsule(), [false, 'Offline', 'offline']);
  });

  test('the board’s request function: null signed out, bound to its account, the daily claim as its own command', async () => {
    const claim = { status: 200, data: { ok: true } };
    const s = studio({ ...AVAILABLE, 'GET /v2/state': signedIn('acct-a'), cloud_claim_daily: claim, 'POST /v2/auth/logout': { status: 200, data: null } });
    assert.equal(s.cloud.inkRequest(), null);
    await s.cloud.check();
    await settle();
    const request = s.cloud.inkRequest();
    assert.deepEqual(await request('POST', '/v2/daily/claim', { body: { requestId: 'r-1' } }), { ok: true });
    assert.deepEqual(s.bridge.calls.at(-1), { name: 'cloud_claim_daily', args: { expectedAccountId: 'acct-a', requestId: 'r-1' } });
    // The board reads a refusal's code from its message.
    s.bridge.route('POST /v2/brush/spend', { status: 409, data: { code: 'not_enough_ink', retryAfter: null, minVersion: null } });
    const short = await request('POST', '/v2/brush/spend', { body: { requestId: 'r-2', workId: 'draw-1', spent: {} } }).catch((error) => error);
    assert.equal(
      workErrorText(short, (key) => key),
      'brushShort',
    );
    assert.deepEqual(s.capsule(), [false, 'Cloud account', 'active']);
    await s.syncs[0].options.auth.logout();
    assert.equal(s.cloud.inkRequest(), null);
    assert.deepEqual(s.capsule(), [false, 'Not connected', 'signed-out'], 'the capsule follows the sign-out');
    const before = s.bridge.calls.length;
    await assert.rejects(request('GET', '/v2/state', {}), { code: 'stale_cloud_session' });
    assert.equal(s.bridge.calls.length, before);
  });

  test('routeCloudInvoke sends only the signed daily claim to its command', async () => {
    const seen = [];
    const route = routeCloudInvoke(async (name, args) => seen.push([name, args]));
    const cases = [
      [{ method: 'POST', path: '/v2/daily/claim', session: 'required', expectedAccountId: 'a', body: { requestId: 'r' } }, 'cloud_claim_daily'],
      [{ method: 'POST', path: '/v2/daily/claim', session: 'none', body: { requestId: 'r' } }, 'cloud_request'],
      [{ method: 'GET', path: '/v2/daily/claim', session: 'required', expectedAccountId: 'a' }, 'cloud_request'],
      [{ method: 'POST', path: '/v2/brush/open', session: 'required', expectedAccountId: 'a', body: {} }, 'cloud_request'],
    ];
    for (const [request] of cases) await route('cloud_request', { request });
    assert.deepEqual(
      seen.map(([name]) => name),
      cases.map(([, name]) => name),
    );
  });

  test('the sync line, the sync’s studio_sync reloading the board, and pagehide', async () => {
    const sync = held();
    const s = studio({ ...AVAILABLE, 'GET /v2/state': signedIn('acct-a'), studio_sync: sync.handler });
    await s.cloud.check();
    await settle();
    const { options } = s.syncs[0];
    const line = () => (s.node('cloud-sync').hidden ? null : [s.node('cloud-sync').textContent, s.node('cloud-sync').dataset.state]);
    const phases = [
      ['idle', null],
      ['syncing', ['Syncing creations…', 'syncing']],
      ['conflict', ['A creation changed on another device. The local copy was kept.', 'conflict']],
      ['offline', null],
      ['synced', ['Creations are up to date.', 'synced']],
    ];
    for (const [phase, expected] of phases) {
      options.onStatus({ phase, pending: 0, conflicts: [], issues: [], message: '' });
      assert.deepEqual(line(), expected, phase);
    }
    const done = options.invoke('studio_sync', { topic: 'draw', place: null, preview: null });
    await settle();
    assert.equal(s.board.reloaded, 0, 'after the host answered');
    sync.release(null);
    await done;
    assert.equal(s.board.reloaded, 1);
    s.win.fire('pagehide');
    assert.equal(s.syncs[0].disposed, 1);
    assert.equal(s.node('cloud-auth-host').children.length, 0);
    await assert.rejects(s.cloud.inkRequest()('GET', '/v2/state'), { code: 'no_active_cloud_session' });
  });

  test('a conflict offers this copy or the other device’s; each calls resolveConflict for every work in conflict, then goes', async () => {
    const status = (phase, conflicts = []) => ({ phase, pending: conflicts.length, conflicts, issues: [], message: '' });
    for (const [button, strategy] of [
      ['cloud-keep-local', 'keep-local'],
      ['cloud-keep-remote', 'keep-remote'],
    ]) {
      const answer = held();
      const s = studio(
        { ...AVAILABLE, 'GET /v2/state': signedIn('acct-a') },
        {
          t: (key) => text(key, 'en'),
          // The last choice's sync finds nothing left in conflict.
          resolve: (id, chosen, sync) => (id === 'plant-b' ? answer.handler().then(() => sync.options.onStatus(status('synced'))) : Promise.resolve()),
        },
      );
      await s.cloud.check();
      await settle();
      const [sync] = s.syncs;
      const shown = () => ({
        line: s.node('cloud-sync').hidden ? null : s.node('cloud-sync').textContent,
        choice: !s.node('cloud-conflict').hidden,
      });
      assert.deepEqual(shown(), { line: null, choice: false }, 'nothing before the sync reports');
      sync.options.onStatus(status('conflict', ['draw-a', 'plant-b']));
      assert.deepEqual(shown(), { line: 'A creation changed on another device. The local copy was kept.', choice: true });
      assert.deepEqual([s.node('cloud-keep-local').textContent, s.node('cloud-keep-remote').textContent], ['Keep this copy', 'Use the other device’s copy']);
      s.node(button).click();
      await settle();
      assert.equal(s.node('cloud-keep-local').disabled, true, `${strategy}: both wait while the choice is applied`);
      assert.equal(s.node('cloud-keep-remote').disabled, true);
      s.node(button).click();
      answer.release(null);
      await settle();
      assert.deepEqual(sync.resolved, [
        ['draw-a', strategy],
        ['plant-b', strategy],
      ]);
      assert.deepEqual(shown(), { line: 'Creations are up to date.', choice: false }, strategy);
      assert.equal(s.node('cloud-keep-local').disabled, false);
      assert.deepEqual(s.failures, []);
    }
  });

  test('a refused choice shows its error and offers both again; signed out or without works in conflict nothing is offered', async () => {
    const routes = { ...AVAILABLE, 'GET /v2/state': signedIn('acct-a'), 'POST /v2/auth/logout': { status: 200, data: null } };
    const s = studio(routes, { resolve: () => Promise.reject('not_signed_in') });
    await s.cloud.check();
    await settle();
    const { options } = s.syncs[0];
    const offered = () => !s.node('cloud-conflict').hidden;
    options.onStatus({ phase: 'conflict', pending: 0, conflicts: [], issues: [], message: '' });
    assert.equal(offered(), false, 'no work named');
    options.onStatus({ phase: 'conflict', pending: 1, conflicts: ['draw-a'], issues: [], message: '' });
    s.node('cloud-keep-remote').click();
    await settle();
    assert.deepEqual(s.failures, ['not_signed_in']);
    assert.equal(offered(), true);
    assert.equal(s.node('cloud-keep-remote').disabled, false);
    await options.auth.logout();
    await settle();
    assert.equal(offered(), false, 'signed out');
  });
});
