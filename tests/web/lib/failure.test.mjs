// The pages' one failure layer: every carrier of a failure read to one
// record, the offline codes, and what counts as a code rather than a
// sentence.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { codeOf, failureOf, isCodeText, isOfflineCode } from '../../../web/lib/failure.js';

test('failureOf reads every carrier to one frozen record', () => {
  const page = new Error('local_work_changed');
  const cases = [
    // what, failure, fallback, record
    ['the host’s bare code', 'cloud_offline', undefined, { code: 'cloud_offline' }],
    ['a JSON text of a reply', '{"status":429,"error":{"code":"slow_down","retryAfter":30}}', undefined, { status: 429, code: 'slow_down', retryAfter: 30 }],
    ['a JSON text that is no record', '[1]', undefined, { code: '[1]' }],
    ['a thrown Error: its message', page, undefined, { code: 'local_work_changed' }],
    ['a record of our own', { code: 'stale_cloud_session', status: 409, message: 'x' }, undefined, { code: 'stale_cloud_session', status: 409 }],
    ['statusCode and an error string', { statusCode: 503, error: 'busy' }, undefined, { status: 503, code: 'busy' }],
    [
      'the minimum version, outside or inside',
      { error: { code: 'upgrade_required', minVersion: '2.0.0' } },
      undefined,
      { code: 'upgrade_required', minVersion: '2.0.0' },
    ],
    ['a status that is no number', { status: '500', code: 'x' }, undefined, { code: 'x' }],
    ['an Error with a numeric code keeps no code', Object.assign(new Error('quota'), { code: 22 }), 'fallback', { code: 'fallback' }],
    ['an empty code takes the fallback', { code: '', status: 500 }, 'work_sync_failed', { code: 'work_sync_failed', status: 500 }],
    ['nothing at all', undefined, undefined, {}],
    ['nothing, with a fallback', null, 'sync_failed', { code: 'sync_failed' }],
    ['a number', 7, undefined, {}],
  ];
  for (const [what, error, fallback, record] of cases) {
    const read = failureOf(error, fallback);
    assert.deepEqual(read, record, what);
    assert.ok(Object.isFrozen(read), what);
  }
  assert.equal(codeOf(undefined), '');
  assert.equal(codeOf('onboarding_unavailable_for_cloud'), 'onboarding_unavailable_for_cloud');
});

test('the offline codes, and codes told apart from sentences', () => {
  assert.deepEqual(['cloud_offline', 'network_error', 'timeout', 'network', 'cloud_transport_failed'].map(isOfflineCode), [true, true, true, false, false]);
  const cases = [
    ['not_found', true],
    ['timeout', true],
    ['vault_delete_work: not_found', true],
    ['t3_star_pink', true],
    ['Failed to fetch', false],
    ['bad size', false],
    ['自画鱼资料无效。', false],
    ['Not_found', false],
    ['not__found', false],
    ['', false],
    [undefined, false],
  ];
  for (const [text, code] of cases) assert.equal(isCodeText(text), code, String(text));
});
