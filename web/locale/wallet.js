// Texts of the gallery's shared-wallet bar: the balance, the two ink draws
// paid from the wallet and the line after a draw.
// Each row: key, then its texts in en, zh-CN, zh-TW, ja, ko, es. Placeholders
// in braces are filled by the callers.
import { deepFreeze } from '../lib/freeze.js';

export const walletRows = deepFreeze([
  ['walletTitle', ['💰 Shared wallet (with Brambel)', '💰 统一钱包（与 Brambel 共享）', '💰 統一錢包（與 Brambel 共享）', '💰 共有ウォレット（Brambel と共有）', '💰 공유 지갑 (Brambel과 함께 사용)', '💰 Monedero compartido (con Brambel)']],
  ['walletNote', ['Spent once · no refills', '纯消耗 · 不续杯', '純消耗 · 不續杯', '使い切り · 補充なし', '소모형 · 리필 없음', 'Solo se gasta · sin recargas']],
  [
    'walletBalance',
    [
      '💰 Shared wallet: 👑 {gold} gold · 🪙 {silver} silver · 🟤 {copper} copper',
      '💰 统一钱包：👑 {gold}金 · 🪙 {silver}银 · 🟤 {copper}铜',
      '💰 統一錢包：👑 {gold}金 · 🪙 {silver}銀 · 🟤 {copper}銅',
      '💰 共有ウォレット：👑 {gold}金 · 🪙 {silver}銀 · 🟤 {copper}銅',
      '💰 공유 지갑: 👑 금 {gold} · 🪙 은 {silver} · 🟤 동 {copper}',
      '💰 Monedero compartido: 👑 {gold} oro · 🪙 {silver} plata · 🟤 {copper} cobre',
    ],
  ],
  ['walletSilverTickets', ['| 🎟️ Silver ink tickets ×{n}', '| 🎟️ 银墨券×{n}', '| 🎟️ 銀墨券×{n}', '| 🎟️ 銀インク券×{n}', '| 🎟️ 은 잉크권×{n}', '| 🎟️ Vales de tinta plata ×{n}']],
  ['walletMysticTickets', ['| 👑 Mystic tickets ×{n}', '| 👑 秘境券×{n}', '| 👑 秘境券×{n}', '| 👑 秘境券×{n}', '| 👑 비경권×{n}', '| 👑 Vales místicos ×{n}']],
  [
    'walletSilverTicket',
    ['🧪 Silver ink draw (ticket · {n} left)', '🧪 银币抽墨 (用券·余{n})', '🧪 銀幣抽墨 (用券·餘{n})', '🧪 銀貨インクくじ (券を使用・残り{n})', '🧪 은화 잉크 뽑기 (뽑기권 사용·남은 {n}장)', '🧪 Sorteo de tinta plata (vale · quedan {n})'],
  ],
  [
    'walletSilverPrice',
    [
      '🧪 Silver ink draw ({price} silver · 1% high tier)',
      '🧪 银币抽墨 ({price}银 · 1%高阶)',
      '🧪 銀幣抽墨 ({price}銀 · 1%高階)',
      '🧪 銀貨インクくじ ({price}銀 · 1%で高ランク)',
      '🧪 은화 잉크 뽑기 (은 {price} · 1% 고급)',
      '🧪 Sorteo de tinta plata ({price} plata · 1 % nivel alto)',
    ],
  ],
  [
    'walletMysticTicket',
    [
      '👑 Mystic high-tier draw (ticket · {n} left)',
      '👑 秘境高阶抽 (用券·余{n})',
      '👑 秘境高階抽 (用券·餘{n})',
      '👑 秘境の高ランクくじ (券を使用・残り{n})',
      '👑 비경 고급 뽑기 (뽑기권 사용·남은 {n}장)',
      '👑 Sorteo místico de nivel alto (vale · quedan {n})',
    ],
  ],
  [
    'walletMysticPrice',
    [
      '👑 Mystic high-tier draw (100 gold · T4 and up)',
      '👑 秘境高阶抽 (100金 · T4起步)',
      '👑 秘境高階抽 (100金 · T4起步)',
      '👑 秘境の高ランクくじ (100金 · T4以上)',
      '👑 비경 고급 뽑기 (금 100 · T4 이상)',
      '👑 Sorteo místico de nivel alto (100 oro · desde T4)',
    ],
  ],
  [
    'walletSilverDrawn',
    [
      '🧪 Drew {label} · added to the gallery and the board',
      '🧪 抽中 {label} · 已入库陈列柜与画板',
      '🧪 抽中 {label} · 已入庫陳列櫃與畫板',
      '🧪 {label} が当たりました · ギャラリーとボードに追加',
      '🧪 {label} 당첨 · 갤러리와 보드에 추가됨',
      '🧪 Te tocó {label} · añadida a la galería y al tablero',
    ],
  ],
  [
    'walletMysticDrawn',
    [
      '👑 Mystic draw! Got {label} · added to the gallery',
      '👑 秘境高阶出货！获得 {label} · 已入库',
      '👑 秘境高階出貨！獲得 {label} · 已入庫',
      '👑 秘境くじ当選！{label} を入手 · 保管しました',
      '👑 비경 뽑기 성공! {label} 획득 · 보관함에 추가됨',
      '👑 ¡Sorteo místico! Conseguiste {label} · guardada',
    ],
  ],
]);
