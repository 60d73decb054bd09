// New likes on the fish this player sent to the world pool, as the studio
// hears them from the pool monitor: the bonus goes to the vault as typing
// progress, the board's vault view follows, and only then does the toast
// tell the user. Without the host, or when the vault refuses, nothing is
// shown; the likes count as seen either way and are never paid twice.

// The toast's text: the fish by name when one fish got the likes, else the
// sum; counts as the page language writes them.
export function poolLikeMessage({ totalNewLikes, bonusKeys, items }, text, code) {
  let format = String;
  try {
    const numbers = new Intl.NumberFormat(code);
    format = (value) => numbers.format(value);
  } catch {
    /* an unknown language writes plain digits */
  }
  const likes = format(totalNewLikes);
  const keys = format(bonusKeys);
  if (Array.isArray(items) && items.length === 1) return text('poolLikeToast', { name: items[0].name || text('unnamedFish'), likes, keys });
  return text('poolLikeToastMulti', { likes, keys });
}

// host: {invoke} or null; syncVault() refreshes the board's vault view;
// toast: the studio toast; text(key, vars) and language() the page's.
// Answers the feedback handler, which resolves whether the toast showed.
export function createPoolLikes({ host, syncVault, toast, text, language }) {
  return async function onPoolFeedback(feedback) {
    const keys = feedback?.bonusKeys;
    if (!host || !Number.isSafeInteger(keys) || keys <= 0) return false;
    try {
      await host.invoke('vault_brush_action', { action: { kind: 'pool_bonus', keys } });
    } catch {
      return false;
    }
    try {
      await syncVault();
    } catch {
      /* the view catches up on the vault's own event */
    }
    toast.show(() => poolLikeMessage(feedback, text, language()));
    return true;
  };
}
