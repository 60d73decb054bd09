// The title bar's tank buttons: the giant tank's full screen (only while
// it is not on the desktop), leaving wallpaper mode (only while it is), and
// the close button's title, which says that the tank keeps playing. The
// full-screen button's tip is drawn by the page, since its click changes it.
import { createButtonTip } from '../../lib/button-tip.js';

export function mountTitleTank({ doc, text, change }) {
  const quick = doc.getElementById('quick-mini');
  const quickTip = quick ? createButtonTip(doc, quick, 'quick-mini-tip') : null;
  const leave = doc.getElementById('studio-leave-wallpaper');
  const close = doc.getElementById('studio-close');
  let shown = null;

  quick?.addEventListener('click', () => {
    const enabled = shown?.coverage !== 'fullscreen';
    change('set_giant_fullscreen', { enabled }, { coverage: enabled ? 'fullscreen' : 'workarea' });
  });
  leave?.addEventListener('click', () => change('set_wallpaper_attachment', { attached: false }, { attached: false }));

  function render(tank = shown) {
    shown = tank;
    const attached = tank?.attached === true;
    if (quick) {
      quick.hidden = tank?.tier !== 'wallpaper' || attached;
      const label = text(tank?.coverage === 'fullscreen' ? 'exitFullscreen' : 'fullscreen');
      quickTip.setText(label);
      quick.setAttribute('aria-pressed', String(tank?.coverage === 'fullscreen'));
    }
    if (leave) {
      leave.hidden = !attached;
      leave.title = text('wallExit');
      leave.setAttribute('aria-label', leave.title);
    }
    if (close) {
      close.title = text(attached ? 'hideStudioPlaying' : 'hideStudio');
      close.setAttribute('aria-label', close.title);
    }
  }

  render(null);
  return Object.freeze({ render, relocalize: () => render() });
}
