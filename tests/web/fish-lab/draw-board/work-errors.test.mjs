import assert from 'node:assert/strict';
import { test } from 'node:test';
import { workErrorText } from '../../../../web/fish-lab/draw-board/work-errors.js';

const t = (key) => `<${key}>`;
const quota = Object.assign(new Error('The quota has been exceeded.'), { name: 'QuotaExceededError', code: 22 });
const legacyQuota = Object.assign(new Error('x'), { code: 22 });

test('failures map to the notice line', () => {
  const long = 'x'.repeat(60);
  const cases = [
    ['not_enough_ink', '<brushShort>', 'the vault’s refusal as a string'],
    [new Error('vault_brush_action: insufficient_ink'), '<brushShort>'],
    [quota, '<storageFull>'],
    [legacyQuota, '<storageFull>', 'older browsers report only the code'],
    [new RangeError('最多保存 20 条自画鱼，请先删除一条。'), '最多保存 20 条自画鱼，请先删除一条。'],
    [new TypeError('自画鱼资料无效。'), '自画鱼资料无效。'],
    [new Error('自画鱼资料无效。'), '<operationFailed> (自画鱼资料无效。)', 'only range and type errors speak for themselves'],
    [new RangeError('bad size'), '<operationFailed> (bad size)'],
    [new Error(long), '<operationFailed>', 'a message of 60 characters is left out'],
    [new Error('x'.repeat(59)), `<operationFailed> (${'x'.repeat(59)})`],
    [undefined, '<operationFailed>'],
  ];
  for (const [error, shown, why] of cases) assert.equal(workErrorText(error, t), shown, why ?? String(error));
});
