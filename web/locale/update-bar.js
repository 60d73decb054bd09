// Texts of the studio's update bar, shown when the update feed offers a
// release newer than this build.
// Each row: key, then its texts in en, zh-CN, zh-TW, ja, ko, es. Placeholders
// in braces are filled by the callers.
import { deepFreeze } from '../lib/freeze.js';

export const updateBarRows = deepFreeze([
  ['updateFound', ['🎉 A new Marevo is out', '🎉 发现 Marevo 新版本', '🎉 發現 Marevo 新版本', '🎉 Marevo の新しいバージョンがあります', '🎉 Marevo 새 버전이 나왔어요', '🎉 Hay una nueva versión de Marevo']],
  [
    'updateAvailable',
    [
      '🎉 Marevo v{version} is out (you have v{current}) · with the shared wallet, fish raids and better inks',
      '🎉 发现 Marevo 新版 v{version}（当前 v{current}）· 含统一钱包、偷鱼与墨水优化',
      '🎉 發現 Marevo 新版 v{version}（目前 v{current}）· 含統一錢包、偷魚與墨水優化',
      '🎉 Marevo v{version} が出ました（現在 v{current}）· 共有ウォレット、おさかな泥棒、インクの改善',
      '🎉 Marevo v{version} 출시 (현재 v{current}) · 공유 지갑, 물고기 서리, 잉크 개선 포함',
      '🎉 Ya está Marevo v{version} (tienes v{current}) · con monedero compartido, robos de peces y tintas mejoradas',
    ],
  ],
  ['updateDownload', ['⬇️ Download the new version', '⬇️ 一键下载新版', '⬇️ 一鍵下載新版', '⬇️ 新しいバージョンをダウンロード', '⬇️ 새 버전 다운로드', '⬇️ Descargar la nueva versión']],
  ['updateDismiss', ['Dismiss', '关闭', '關閉', '閉じる', '닫기', 'Descartar']],
]);
