// Texts of the failures the stores throw with a fixed sentence (the drawn
// works' stores, the picture fit, the vault's catalog store, the tank tier):
// the thrown sentence is the Simplified Chinese text of its row, and the
// pages show the row in their own language instead of the sentence.
// Each row: key, then its texts in en, zh-CN, zh-TW, ja, ko, es.
import { deepFreeze } from '../lib/freeze.js';

export const failureRows = deepFreeze([
  [
    'failFishLimit',
    [
      'You can keep up to 20 drawn fish. Delete one first.',
      '最多保存 20 条自画鱼，请先删除一条。',
      '最多保存 20 條自畫魚，請先刪除一條。',
      '描いた魚は 20 匹まで保存できます。先に 1 匹削除してください。',
      '직접 그린 물고기는 20마리까지 저장할 수 있어요. 먼저 하나를 삭제하세요.',
      'Puedes guardar hasta 20 peces dibujados. Borra uno primero.',
    ],
  ],
  [
    'failPlantLimit',
    [
      'You can keep up to 20 drawn plants. Delete one first.',
      '最多保存 20 株自画水草，请先删除一株。',
      '最多保存 20 株自畫水草，請先刪除一株。',
      '描いた水草は 20 株まで保存できます。先に 1 株削除してください。',
      '직접 그린 수초는 20개까지 저장할 수 있어요. 먼저 하나를 삭제하세요.',
      'Puedes guardar hasta 20 plantas dibujadas. Borra una primero.',
    ],
  ],
  [
    'failBagTooSmall',
    [
      'Not enough ink in your bag: nothing was saved or spent. Undo some strokes and try again.',
      '背包墨水不足，未保存也未扣墨。可撤销部分笔划后再试。',
      '背包墨水不足，未儲存也未扣墨。可復原部分筆劃後再試。',
      'バッグのインクが足りません。保存もインクの消費もしていません。線をいくつか取り消してからもう一度お試しください。',
      '가방의 잉크가 부족해요. 저장하지 않았고 잉크도 쓰지 않았어요. 획을 몇 개 되돌린 뒤 다시 시도하세요.',
      'No hay tinta suficiente en la bolsa: no se guardó ni se gastó nada. Deshaz algunos trazos y vuelve a intentarlo.',
    ],
  ],
  [
    'failInvalidFish',
    ['The drawn fish’s data is not valid.', '自画鱼资料无效。', '自畫魚資料無效。', '描いた魚のデータが無効です。', '그린 물고기의 데이터가 올바르지 않아요.', 'Los datos del pez dibujado no son válidos.'],
  ],
  [
    'failInvalidPlant',
    ['The drawn plant’s data is not valid.', '自画水草资料无效。', '自畫水草資料無效。', '描いた水草のデータが無効です。', '그린 수초의 데이터가 올바르지 않아요.', 'Los datos de la planta dibujada no son válidos.'],
  ],
  [
    'failImportSize',
    ['The picture or board size is not valid.', '图片或画布尺寸无效。', '圖片或畫布尺寸無效。', '画像またはキャンバスのサイズが無効です。', '그림 또는 캔버스 크기가 올바르지 않아요.', 'El tamaño de la imagen o del lienzo no es válido.'],
  ],
  ['failUnknownTier', ['Unknown tank mode', '未知鱼缸模式', '未知魚缸模式', '不明な水槽モード', '알 수 없는 수조 모드', 'Modo de acuario desconocido']],
  [
    'failVaultUnavailable',
    ['Cannot reach the sealed vault', '无法连接封闭金库', '無法連接封閉金庫', '封印された金庫に接続できません', '봉인된 금고에 연결할 수 없어요', 'No se puede conectar con la bóveda sellada'],
  ],
  [
    'failVaultSave',
    [
      'The vault returned an invalid save',
      '金库返回了无效的存档',
      '金庫返回了無效的存檔',
      '金庫が無効なセーブデータを返しました',
      '금고가 올바르지 않은 저장 데이터를 돌려줬어요',
      'La bóveda devolvió una partida no válida',
    ],
  ],
  [
    'failVaultCollection',
    [
      'The vault returned an invalid specimen collection',
      '金库返回了无效的标本集合',
      '金庫返回了無效的標本集合',
      '金庫が無効な標本コレクションを返しました',
      '금고가 올바르지 않은 표본 모음을 돌려줬어요',
      'La bóveda devolvió una colección de ejemplares no válida',
    ],
  ],
  [
    'failVaultFish',
    ['The vault returned an unknown specimen', '金库返回了未知的标本', '金庫返回了未知的標本', '金庫が不明な標本を返しました', '금고가 알 수 없는 표본을 돌려줬어요', 'La bóveda devolvió un ejemplar desconocido'],
  ],
]);

const KEY_OF_SENTENCE = new Map(failureRows.map(([key, row]) => [row[1], key]));

// The row key of a thrown sentence, or null for any other text.
export function failureKeyOf(sentence) {
  return typeof sentence === 'string' ? (KEY_OF_SENTENCE.get(sentence) ?? null) : null;
}

// The sentence an Error, a failure record or a text carries, or "".
export function thrownSentence(error) {
  if (typeof error === 'string') return error;
  return error && typeof error === 'object' && typeof error.message === 'string' ? error.message : '';
}
