/*
 * Looks up a host text by key and language in a constant table built into the program. The
 * language index selects the column, so the column order is bound to the index constants in
 * language.cpp: English, simplified Chinese, traditional Chinese, Japanese, Korean, Spanish.
 * Reordering one side alone would show texts in the wrong language.
 */
#include "desktop/host_texts.hpp"

#include <array>

namespace desktop {
namespace {

// One row per key. A row given fewer than six texts still compiles, and its remaining columns are
// empty views, so a new row needs a check that it is complete; a seventh text does not compile.
struct HostText {
  std::string_view key;
  std::array<std::string_view, 6> text;  // by language index
};

// "{n}" and "{version}" are filled in by the callers.
constexpr HostText kHostTexts[] = {
    {"mini", {"Mini tank", "立式小缸", "直立小缸", "ミニ水槽", "미니 어항", "Acuario mini"}},
    {"large", {"Large tank", "半屏大缸", "半屏大缸", "大型水槽", "대형 어항", "Acuario grande"}},
    {"wallpaper", {"Giant tank", "全屏生态巨缸", "全螢幕生態巨缸", "巨大水槽", "초대형 어항", "Acuario gigante"}},
    {"sizes", {"Tank size", "鱼缸大小", "魚缸大小", "水槽の大きさ", "어항 크기", "Tamaño del acuario"}},
    {"studio",
     {"Open Aquarium Studio", "打开水族工作台", "開啟水族工作台", "アクアリウムスタジオを開く",
      "아쿠아리움 작업실 열기", "Abrir el estudio del acuario"}},
    {"attach",
     {"Set as desktop wallpaper", "放到桌面壁纸", "設為桌布", "デスクトップの壁紙にする", "바탕 화면 배경으로 설정",
      "Poner como fondo de escritorio"}},
    {"detach",
     {"Remove from desktop wallpaper", "从壁纸取出", "從桌布取出", "壁紙から取り出す", "바탕 화면 배경에서 꺼내기",
      "Quitar del fondo de escritorio"}},
    {"click",
     {"Allow clicks through the tank", "鼠标可以穿过鱼缸", "允許鼠標點擊穿透魚缸", "水槽をクリック透過",
      "어항 클릭 통과 허용", "Permitir clics a través del acuario"}},
    {"lights", {"Lighting", "灯光", "燈光", "照明", "조명", "Iluminación"}},
    {"day", {"Daylight", "日光清泉", "日光清泉", "日光", "햇빛", "Luz diurna"}},
    {"sunset", {"Golden sunset", "黄金日落", "黃金日落", "黄金の夕暮れ", "황금빛 노을", "Atardecer dorado"}},
    {"night", {"Deep sea", "深海静谧", "深海靜謐", "深海", "깊은 바다", "Mar profundo"}},
    {"off", {"Lights off", "关闭灯光", "關閉燈光", "消灯", "조명 끄기", "Apagar luces"}},
    {"autostart",
     {"Launch at login", "登录时自动启动", "登入時自動啟動", "ログイン時に起動", "로그인 시 실행",
      "Iniciar al iniciar sesión"}},
    {"help", {"Help", "帮助", "說明", "ヘルプ", "도움말", "Ayuda"}},
    // The studio window's title in the taskbar and the window switcher.
    {"studio_title",
     {"Marevo · Aquarium Studio", "Marevo · 水族工作台", "Marevo · 水族工作台", "Marevo · アクアリウムスタジオ",
      "Marevo · 아쿠아리움 작업실", "Marevo · Estudio del acuario"}},
    {"fish_count", {"{n} fish", "{n} 条鱼", "{n} 條魚", "魚 {n} 匹", "물고기 {n}마리", "{n} peces"}},
    {"update_check",
     {"Check for updates", "检查更新", "檢查更新", "更新を確認", "업데이트 확인", "Buscar actualizaciones"}},
    {"update_confirm",
     {"Check for updates?", "现在检查更新？", "現在檢查更新？", "更新を確認しますか？", "업데이트를 확인할까요?",
      "¿Buscar actualizaciones?"}},
    {"update_install",
     {"Install {version} and restart?", "安装 {version} 并重启？", "安裝 {version} 並重新啟動？",
      "{version} をインストールして再起動しますか？", "{version} 설치 후 다시 시작할까요?",
      "¿Instalar {version} y reiniciar?"}},
    {"update_current",
     {"Marevo is up to date.", "已是最新版本。", "已是最新版本。", "最新版です。", "최신 버전입니다.",
      "Marevo está actualizado."}},
    {"update_failed",
     {"The update could not be completed.", "无法完成更新。", "無法完成更新。", "更新できませんでした。",
      "업데이트를 완료하지 못했습니다.", "No se pudo completar la actualización."}},
    {"update_unavailable",
     {"This build has no update service.", "此版本没有更新服务。", "此版本沒有更新服務。",
      "このビルドには更新サービスがありません。", "이 빌드에는 업데이트 서비스가 없습니다.",
      "Esta versión no tiene servicio de actualizaciones."}},
    {"updated",
     {"Updated to {version}", "已更新到 {version}", "已更新到 {version}", "{version} に更新しました",
      "{version}(으)로 업데이트됨", "Actualizado a {version}"}},
    {"onboarding",
     {"Replay the introduction", "重新查看新手引导", "重新觀看新手導覽", "チュートリアルをもう一度見る",
      "시작 안내 다시 보기", "Volver a ver la introducción"}},
    {"quit", {"Quit Marevo", "退出 Marevo", "結束 Marevo", "Marevo を終了", "Marevo 종료", "Salir de Marevo"}},
    {"ok", {"OK", "确定", "確定", "OK", "확인", "Aceptar"}},
    {"cancel", {"Cancel", "取消", "取消", "キャンセル", "취소", "Cancelar"}},
    {"cover", {"Full screen", "全屏覆盖", "全螢幕", "全画面", "전체 화면", "Pantalla completa"}},
    {"uncover",
     {"Exit full screen", "退出全屏", "離開全螢幕", "全画面を終了", "전체 화면 종료", "Salir de pantalla completa"}},
};

}  // namespace

// The view points at string literals and stays valid for the whole run. Placeholders come back
// unfilled: language 5 with "fish_count" gives "{n} peces".
std::string_view ui_text(std::uint8_t language, std::string_view key) {
  // Keeps the column index inside the array: 4 with "ok" gives "확인", while 9 becomes 0 and gives
  // "OK". A stored choice of following the system must be resolved first, as ui_language does, or
  // it would read as English here.
  if (language >= 6) language = 0;
  // The match is exact, including case, and the first row wins, so a duplicate key further down
  // would never be reached.
  for (const HostText& row : kHostTexts)
    if (row.key == key) return row.text[language];
  // An unknown key is not reported; the caller sees just an empty text. This view's data() is
  // null, so build a std::string from it before passing it on as a C string.
  return {};
}

}  // namespace desktop
