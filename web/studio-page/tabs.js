// The studio's tabs, in the order they are shown, and the rule that says
// which 3D bottle views may run. The board's views run only on the draw
// tab once the page has started (its thumbnails would hold up the start),
// the gallery's only on the gallery tab, and neither while the window is
// hidden, blurred (with the host) or on its way to being minimised or
// hidden.
export const TABS = Object.freeze([
  Object.freeze({ name: 'draw', section: 'draw-board', copy: 'draw' }),
  Object.freeze({ name: 'decor', section: 'decor-section', copy: 'decor' }),
  Object.freeze({ name: 'tank', section: 'tank-section', copy: 'tank' }),
  Object.freeze({ name: 'water', section: 'water-section', copy: 'water' }),
  Object.freeze({ name: 'gallery', section: 'gallery-section', copy: 'inkGallery' }),
  Object.freeze({ name: 'raid', section: 'raid-panel', copy: null }),
]);

const TAB_NAMES = new Set(TABS.map((tab) => tab.name));
export const isTab = (name) => typeof name === 'string' && TAB_NAMES.has(name);

// → {board, gallery}: true where the views must stop.
export function viewsPaused({ tab, hidden = false, blurred = false, leaving = false, starting = false }) {
  const away = hidden || blurred || leaving;
  return Object.freeze({ board: away || starting || tab !== 'draw', gallery: away || tab !== 'gallery' });
}

// Keeps both kinds of views in line with the rule; each is told only when
// its answer changes. `board` and `gallery` are {setPaused(paused)}.
export function createViewPause({ board, gallery, tab = 'draw', starting = false }) {
  const facts = { tab, hidden: false, blurred: false, leaving: false, starting };
  let shown = null;

  function apply() {
    const next = viewsPaused(facts);
    if (shown?.board !== next.board) board.setPaused(next.board);
    if (shown?.gallery !== next.gallery) gallery.setPaused(next.gallery);
    shown = next;
  }

  function set(patch) {
    Object.assign(facts, patch);
    apply();
  }

  apply();
  return Object.freeze({
    set,
    get paused() {
      return shown;
    },
  });
}

// Shows one tab's section at a time and marks its button. `enter(name)`
// runs after a tab became the shown one (also when it was already shown:
// selecting a tab again reloads what it shows).
export function createTabs({ doc, enter }) {
  let current = null;
  const buttons = () => doc.querySelectorAll('#studio-tabs [data-tab]');

  function show(name) {
    if (!isTab(name)) return;
    current = name;
    for (const tab of TABS) {
      const section = doc.getElementById(tab.section);
      if (section) section.hidden = tab.name !== name;
    }
    for (const button of buttons()) {
      const selected = button.getAttribute('data-tab') === name;
      button.setAttribute('aria-selected', String(selected));
      button.tabIndex = selected ? 0 : -1;
    }
    enter(name);
  }

  for (const button of buttons()) button.addEventListener('click', () => show(button.getAttribute('data-tab')));

  return Object.freeze({
    show,
    get current() {
      return current;
    },
  });
}
