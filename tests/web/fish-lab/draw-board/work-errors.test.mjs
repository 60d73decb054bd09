import assert from 'node:assert/strict';
import { test } from 'node:test';
import { workErrorText } from '../../../../web/fish-lab/draw-board/work-errors.js';

const t = (key) => `<${key}>`;
const quota = Object.assign(new Error('The quota has been exceeded.'), { name: 'QuotaExceededError', code: 22 });
const legacyQuota = Object.assign(new Error('x'), { code: 22 });

test('failures map to the notice line', () => {
  // A sentence of the page's own at the length limit and one short of it.
  const long = 'Bad size '.padEnd(60, 'x');
  const shortest = 'Bad size '.padEnd(59, 'x');
  const cases = [
    ['not_enough_ink', '<brushShort>', 'the vault’s refusal as a string'],
    [new Error('vault_brush_action: insufficient_ink'), '<brushShort>'],
    [quota, '<storageFull>'],
    [legacyQuota, '<storageFull>', 'older browsers report only the code'],
    // A store's fixed sentence shows as its row, in the page's language.
    [new RangeError('最多保存 20 条自画鱼，请先删除一条。'), '<failFishLimit>'],
    [new TypeError('自画鱼资料无效。'), '<failInvalidFish>'],
    [new Error('背包墨水不足，未保存也未扣墨。可撤销部分笔划后再试。'), '<failBagTooSmall>', 'whatever error carries it'],
    [new RangeError('bad size'), '<operationFailed> (bad size)'],
    [new Error(long), '<operationFailed>', 'a message of 60 characters is left out'],
    [new Error(shortest), `<operationFailed> (${shortest})`],
    [undefined, '<operationFailed>'],
    // A code of the host or the cloud is never shown as it is.
    ['not_found', '<operationFailed>', 'the host’s bare code'],
    [new Error('vault_delete_work: not_found'), '<operationFailed>', 'a code after the command’s name'],
    [{ status: 404, code: 'not_found', message: 'not_found' }, '<operationFailed>', 'the cloud account’s failure record'],
    ['{"error":{"code":"work_locked"}}', '<operationFailed>', 'a JSON text of a failure'],
    ['cloud_offline', '<operationFailed>'],
  ];
  for (const [error, shown, why] of cases) assert.equal(workErrorText(error, t), shown, why ?? String(error));
});
