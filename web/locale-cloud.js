// Texts of the cloud account panel and drawing sync, in the six page languages.
// Kept apart from locale.js so the cloud modules load without the general table.

const LANGUAGES = Object.freeze(['en', 'zh-CN', 'zh-TW', 'ja', 'ko', 'es']);

// Each row: en, zh-CN, zh-TW, ja, ko, es.
const rows = {
  cloudLocal: ['Local mode', '本地模式', '本機模式', 'ローカルモード', '로컬 모드', 'Modo local'],
  cloudLocalHint: ['Cloud features aren’t available. Everything is saved on this computer.', '云端功能不可用，所有内容都保存在这台电脑上。', '雲端功能無法使用，所有內容都儲存在這台電腦上。', 'クラウド機能は利用できません。すべてこのパソコンに保存されます。', '클라우드 기능을 사용할 수 없어요. 모든 내용은 이 컴퓨터에 저장돼요.', 'Las funciones en la nube no están disponibles. Todo se guarda en este equipo.'],
  cloudTitle: ['Cloud account', '云端账号', '雲端帳號', 'クラウドアカウント', '클라우드 계정', 'Cuenta en la nube'],
  anonymous: ['Anonymous cloud account', '匿名云端账号', '匿名雲端帳號', '匿名クラウドアカウント', '익명 클라우드 계정', 'Cuenta anónima en la nube'],
  anonymousHint: ['Link an email to keep your collection safe and use it on other devices.', '绑定邮箱，收藏更安全，也能在其他设备上使用。', '綁定電子郵件，收藏更安全，也能在其他裝置上使用。', 'メールアドレスを連携すると、コレクションを安全に守り、ほかのデバイスでも使えます。', '이메일을 연결하면 컬렉션을 안전하게 지키고 다른 기기에서도 쓸 수 있어요.', 'Vincula un correo para proteger tu colección y usarla en otros dispositivos.'],
  signedIn: ['Signed in', '已登录', '已登入', 'ログイン中', '로그인됨', 'Sesión iniciada'],
  login: ['Sign in', '登录', '登入', 'ログイン', '로그인', 'Iniciar sesión'],
  loginHint: ['Enter your email and we’ll send you a sign-in code.', '输入邮箱，我们会发送登录验证码。', '輸入電子郵件，我們會寄送登入驗證碼。', 'メールアドレスを入力すると、ログイン用のコードをお送りします。', '이메일을 입력하면 로그인 코드를 보내 드려요.', 'Escribe tu correo y te enviaremos un código para iniciar sesión.'],
  bind: ['Link email', '绑定邮箱', '綁定電子郵件', 'メールを連携', '이메일 연결', 'Vincular correo'],
  bindHint: ['Link an email to this account. Your fish, ink and coins stay as they are.', '为当前账号绑定邮箱，鱼、墨水和鱼币都会保留。', '為目前的帳號綁定電子郵件，魚、墨水和魚幣都會保留。', 'このアカウントにメールアドレスを連携します。魚・インク・コインはそのまま残ります。', '이 계정에 이메일을 연결해요. 물고기, 잉크, 코인은 그대로 남아요.', 'Vincula un correo a esta cuenta. Tus peces, tinta y monedas se conservan.'],
  bindSuccess: ['Email linked.', '邮箱绑定成功。', '電子郵件綁定成功。', 'メールアドレスを連携しました。', '이메일을 연결했어요.', 'Correo vinculado.'],
  logout: ['Sign out', '退出登录', '登出', 'ログアウト', '로그아웃', 'Cerrar sesión'],
  close: ['Close', '关闭', '關閉', '閉じる', '닫기', 'Cerrar'],
  cancel: ['Cancel', '取消', '取消', 'キャンセル', '취소', 'Cancelar'],
  retry: ['Try again', '重试', '重試', '再試行', '다시 시도', 'Reintentar'],
  email: ['Email address', '邮箱地址', '電子郵件地址', 'メールアドレス', '이메일 주소', 'Correo electrónico'],
  emailInvalid: ['Enter a valid email address.', '请输入有效的邮箱地址。', '請輸入有效的電子郵件地址。', '有効なメールアドレスを入力してください。', '올바른 이메일 주소를 입력해 주세요.', 'Escribe una dirección de correo válida.'],
  emailInUse: ['This email is already linked to another account.', '该邮箱已绑定其他账号。', '此電子郵件已綁定其他帳號。', 'このメールアドレスはすでに別のアカウントに連携されています。', '이 이메일은 이미 다른 계정에 연결되어 있어요.', 'Este correo ya está vinculado a otra cuenta.'],
  otpLabel: ['6-digit code', '6 位验证码', '6 位數驗證碼', '6 桁のコード', '6자리 코드', 'Código de 6 dígitos'],
  otpSend: ['Send code', '发送验证码', '傳送驗證碼', 'コードを送信', '코드 보내기', 'Enviar código'],
  otpSending: ['Sending…', '发送中…', '傳送中…', '送信中…', '보내는 중…', 'Enviando…'],
  otpSent: ['Enter the 6-digit code sent to your email.', '请输入发送到邮箱的 6 位验证码。', '請輸入寄到電子郵件的 6 位數驗證碼。', 'メールに届いた 6 桁のコードを入力してください。', '이메일로 받은 6자리 코드를 입력해 주세요.', 'Escribe el código de 6 dígitos que enviamos a tu correo.'],
  otpSendError: ['Couldn’t send the code. Please try again.', '验证码发送失败，请重试。', '驗證碼傳送失敗，請再試一次。', 'コードを送信できませんでした。もう一度お試しください。', '코드를 보내지 못했어요. 다시 시도해 주세요.', 'No se pudo enviar el código. Inténtalo de nuevo.'],
  otpResend: ['Resend code', '重新发送', '重新傳送', 'コードを再送信', '코드 다시 보내기', 'Reenviar código'],
  otpCountdown: ['Resend in {seconds} s', '{seconds} 秒后可重发', '{seconds} 秒後可重新傳送', '{seconds} 秒後に再送信できます', '{seconds}초 후 다시 보낼 수 있어요', 'Reenviar en {seconds} s'],
  otpVerify: ['Verify', '验证', '驗證', '確認する', '인증하기', 'Verificar'],
  otpVerifying: ['Verifying…', '验证中…', '驗證中…', '確認中…', '인증하는 중…', 'Verificando…'],
  otpInvalid: ['Enter a valid 6-digit code.', '请输入有效的 6 位验证码。', '請輸入有效的 6 位數驗證碼。', '正しい 6 桁のコードを入力してください。', '올바른 6자리 코드를 입력해 주세요.', 'Escribe un código válido de 6 dígitos.'],
  otpExpired: ['This code has expired. Request a new one.', '验证码已过期，请重新获取。', '驗證碼已過期，請重新取得。', 'コードの有効期限が切れました。新しいコードを取得してください。', '코드가 만료됐어요. 새 코드를 받아 주세요.', 'El código caducó. Solicita uno nuevo.'],
  otpVerifyError: ['Couldn’t verify the code. Please try again.', '验证失败，请重试。', '驗證失敗，請再試一次。', 'コードを確認できませんでした。もう一度お試しください。', '코드를 인증하지 못했어요. 다시 시도해 주세요.', 'No se pudo verificar el código. Inténtalo de nuevo.'],
  devices: ['Devices', '设备', '裝置', 'デバイス', '기기', 'Dispositivos'],
  deviceLimit: ['Up to 3 active devices. Signing in on a fourth signs out the least recently active device.', '最多可同时使用 3 台设备。第 4 台设备登录时，最久未活跃的设备会退出登录。', '最多可同時使用 3 台裝置。第 4 台裝置登入時，最久未使用的裝置會被登出。', '同時に使えるデバイスは 3 台までです。4 台目でログインすると、いちばん長く使われていないデバイスがログアウトされます。', '기기는 최대 3대까지 함께 쓸 수 있어요. 네 번째 기기에서 로그인하면 가장 오래 사용하지 않은 기기가 로그아웃돼요.', 'Hasta 3 dispositivos activos. Al iniciar sesión en un cuarto, se cierra la sesión del que lleva más tiempo sin actividad.'],
  deviceCurrent: ['This device', '当前设备', '目前的裝置', 'このデバイス', '이 기기', 'Este dispositivo'],
  deviceLastSeen: ['Last active', '最近活跃', '最近使用', '最終利用', '마지막 사용', 'Última actividad'],
  deviceVersion: ['Version', '版本', '版本', 'バージョン', '버전', 'Versión'],
  deviceRevoked: ['Signed out', '已退出登录', '已登出', 'ログアウト済み', '로그아웃됨', 'Sesión cerrada'],
  deviceEmpty: ['No devices to show.', '暂无设备。', '目前沒有裝置。', '表示できるデバイスはありません。', '표시할 기기가 없어요.', 'No hay dispositivos que mostrar.'],
  devicesLoading: ['Loading devices…', '正在加载设备…', '正在載入裝置…', 'デバイスを読み込み中…', '기기 목록을 불러오는 중…', 'Cargando dispositivos…'],
  devicesError: ['Couldn’t load your devices.', '无法加载设备列表。', '無法載入裝置清單。', 'デバイスを読み込めませんでした。', '기기 목록을 불러오지 못했어요.', 'No se pudieron cargar los dispositivos.'],
  syncTitle: ['Creation sync', '作品同步', '作品同步', '作品の同期', '작품 동기화', 'Sincronización de creaciones'],
  syncNow: ['Sync now', '立即同步', '立即同步', '今すぐ同期', '지금 동기화', 'Sincronizar ahora'],
  syncIdle: ['Cloud sync is paused.', '云端同步已暂停。', '雲端同步已暫停。', 'クラウド同期は一時停止中です。', '클라우드 동기화가 일시 중지됐어요.', 'La sincronización en la nube está en pausa.'],
  syncPending: ['Some creations could not sync. Local copies are kept.', '部分作品未能同步，本地副本已保留。', '部分作品未能同步，本機副本已保留。', '一部の作品を同期できませんでした。ローカルのコピーは残っています。', '일부 작품을 동기화하지 못했어요. 이 기기의 사본은 그대로 있어요.', 'Algunas creaciones no se pudieron sincronizar. Se conservan las copias locales.'],
  syncSyncing: ['Syncing creations…', '正在同步作品…', '正在同步作品…', '作品を同期中…', '작품을 동기화하는 중…', 'Sincronizando creaciones…'],
  syncSuccess: ['Creations are up to date.', '作品已是最新。', '作品已是最新。', '作品は最新の状態です。', '작품이 최신 상태예요.', 'Tus creaciones están al día.'],
  syncOffline: ['Offline', '离线', '離線', 'オフライン', '오프라인', 'Sin conexión'],
  syncOfflineHint: ['Offline. Pending creations are kept on this device.', '当前离线，待同步的作品会保存在这台设备上。', '目前離線，待同步的作品會保存在這台裝置上。', 'オフラインです。同期待ちの作品はこのデバイスに保存されます。', '오프라인이에요. 동기화 대기 중인 작품은 이 기기에 보관돼요.', 'Sin conexión. Las creaciones pendientes se guardan en este dispositivo.'],
  syncConflict: ['Sync conflict', '同步冲突', '同步衝突', '同期の競合', '동기화 충돌', 'Conflicto de sincronización'],
  syncConflictHint: ['A creation changed on another device. The local copy was kept.', '有作品在其他设备上被修改，已保留本地副本。', '有作品在其他裝置上被修改，已保留本機副本。', '別のデバイスで作品が変更されました。ローカルのコピーを残しています。', '다른 기기에서 작품이 바뀌었어요. 이 기기의 사본을 남겨 두었어요.', 'Una creación cambió en otro dispositivo. Se conservó la copia local.'],
  syncError: ['Could not complete cloud sync. Local copies are kept.', '云端同步未能完成，本地副本已保留。', '雲端同步未能完成，本機副本已保留。', 'クラウド同期を完了できませんでした。ローカルのコピーは残っています。', '클라우드 동기화를 마치지 못했어요. 이 기기의 사본은 그대로 있어요.', 'No se pudo completar la sincronización. Se conservan las copias locales.'],
  syncLast: ['Last synced', '上次同步', '上次同步', '最終同期', '마지막 동기화', 'Última sincronización'],
  challenge: ['Verification needed', '需要验证', '需要驗證', '確認が必要です', '인증 필요', 'Verificación necesaria'],
  challengeHint: ['Account verification is required. Contact support if you cannot proceed.', '账号需要验证。如果无法继续，请联系客服。', '帳號需要驗證。如果無法繼續，請聯絡客服。', 'アカウントの確認が必要です。先に進めない場合はサポートまでお問い合わせください。', '계정 인증이 필요해요. 계속할 수 없다면 고객 지원에 문의해 주세요.', 'Hay que verificar la cuenta. Si no puedes continuar, contacta con soporte.'],
  banned: ['Restricted', '已受限', '已受限', '利用制限中', '이용 제한됨', 'Restringida'],
  bannedHint: ['Cloud access is restricted for this account.', '该账号的云端功能已被限制。', '此帳號的雲端功能已受到限制。', 'このアカウントはクラウドの利用が制限されています。', '이 계정은 클라우드 이용이 제한되어 있어요.', 'El acceso a la nube está restringido para esta cuenta.'],
  upgrade_required: ['Update required', '必须更新客户端', '必須更新用戶端', 'アップデートが必要です', '업데이트 필요', 'Actualización obligatoria'],
  upgradeHint: ['Update Marevo to continue using cloud features.', '请更新 Marevo 以继续使用云端功能。', '請更新 Marevo 以繼續使用雲端功能。', 'クラウド機能を使い続けるには Marevo をアップデートしてください。', '클라우드 기능을 계속 쓰려면 Marevo를 업데이트해 주세요.', 'Actualiza Marevo para seguir usando las funciones en la nube.'],
  upgradeAction: ['Update now', '立即更新', '立即更新', '今すぐアップデート', '지금 업데이트', 'Actualizar ahora'],
  // Shown by the account panel beside the rows above.
  cloudSignedOut: ['Not connected', '未连接', '未連線', '未接続', '연결되지 않음', 'Sin conexión'],
  cloudOtpWrong: ['That code is wrong or has expired. Check it, or send a new one.', '验证码错误或已过期，请检查，或重新发送。', '驗證碼錯誤或已過期，請檢查，或重新傳送。', 'コードが正しくないか、有効期限が切れています。確認するか、新しいコードを送信してください。', '코드가 틀렸거나 만료됐어요. 확인하거나 새 코드를 보내 주세요.', 'El código es incorrecto o caducó. Revísalo o envía uno nuevo.'],
  cloudFailed: ['Cloud request failed. Please try again.', '云端请求失败，请重试。', '雲端請求失敗，請再試一次。', 'クラウドへのリクエストに失敗しました。もう一度お試しください。', '클라우드 요청에 실패했어요. 다시 시도해 주세요.', 'La solicitud a la nube falló. Inténtalo de nuevo.'],
  cloudOtpRetry: ['Please wait before requesting another code.', '请稍候再获取新的验证码。', '請稍候再索取新的驗證碼。', '別のコードをリクエストする前に少しお待ちください。', '새 코드를 요청하기 전에 잠시 기다려 주세요.', 'Espera un momento antes de pedir otro código.'],
  cloudUpgradeMin: ['Update Marevo to version {version} or later to continue using cloud features.', '请将 Marevo 更新到 {version} 或更高版本，以继续使用云端功能。', '請將 Marevo 更新至 {version} 或更新版本，以繼續使用雲端功能。', 'クラウド機能を使い続けるには、Marevo を {version} 以降にアップデートしてください。', '클라우드 기능을 계속 쓰려면 Marevo를 {version} 이상으로 업데이트해 주세요.', 'Actualiza Marevo a la versión {version} o posterior para seguir usando las funciones en la nube.'],
  cloudSessionExpired: ['Your cloud session has ended. Sign in again.', '云端登录已失效，请重新登录。', '雲端登入已失效，請重新登入。', 'クラウドのセッションが終了しました。もう一度サインインしてください。', '클라우드 세션이 끝났어요. 다시 로그인해 주세요.', 'Tu sesión en la nube ha terminado. Vuelve a iniciar sesión.'],
  cloudDeviceUnknown: ['Unnamed device', '未命名设备', '未命名裝置', '名前のないデバイス', '이름 없는 기기', 'Dispositivo sin nombre'],
};

function column(index) {
  const out = {};
  for (const [key, row] of Object.entries(rows)) out[key] = row[index];
  return Object.freeze(out);
}

export const CLOUD_LOCALE = Object.freeze(
  Object.fromEntries(LANGUAGES.map((code, index) => [code, column(index)])),
);

function cloudLanguage(code) {
  const raw = String(code ?? '').trim().replaceAll('_', '-').toLowerCase();
  if (raw === 'zh' || raw.startsWith('zh-')) {
    return /^(hant|tw|hk|mo)(-|$)/.test(raw.slice(3)) ? 'zh-TW' : 'zh-CN';
  }
  const base = raw.split('-')[0];
  return Object.hasOwn(CLOUD_LOCALE, base) ? base : 'en';
}

// Placeholders without a usable value stay visible so a missing argument is noticed, not hidden.
export function cloudText(code, key, vars) {
  const table = CLOUD_LOCALE[cloudLanguage(code)];
  if (!Object.hasOwn(table, key)) return key;
  return table[key].replace(/\{([A-Za-z][A-Za-z0-9_]*)\}/g, (whole, name) => {
    if (vars == null || !Object.hasOwn(vars, name)) return whole;
    const value = vars[name];
    return value == null ? whole : String(value);
  });
}
