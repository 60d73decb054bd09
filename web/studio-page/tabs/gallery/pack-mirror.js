// The gallery's pack bar: a copy of the board's roll and daily buttons,
// typing line, cat pill and pity line, so packs can be opened from the
// gallery. The board stays the owner: a click on a copy clicks the
// board's own control, and the copies follow the board while the gallery
// is shown (one update per task, however many changes the board makes).
export const MIRRORED = Object.freeze([
  Object.freeze({ source: 'draw-roll', id: 'gallery-roll', tag: 'button' }),
  Object.freeze({ source: 'draw-daily', id: 'gallery-daily', tag: 'button' }),
  Object.freeze({ source: 'draw-typing', id: 'gallery-typing', tag: 'span' }),
  Object.freeze({ source: 'draw-cat', id: 'gallery-cat', tag: 'span' }),
  Object.freeze({ source: 'draw-pity', id: 'gallery-pity', tag: 'span' }),
]);

// Copies what a mirror shows from its source.
export function copyControl(source, copy) {
  if (!source) {
    copy.hidden = true;
    return;
  }
  if (copy.textContent !== source.textContent) copy.textContent = source.textContent;
  copy.hidden = source.hidden === true;
  copy.title = source.title ?? '';
  if ('disabled' in source) copy.disabled = source.disabled === true;
}

export function createPackMirror(doc) {
  const bar = doc.createElement('div');
  bar.className = 'gallery-packbar draw-pack-row';
  bar.id = 'gallery-packbar';
  const copies = MIRRORED.map((entry) => {
    const copy = doc.createElement(entry.tag);
    copy.id = entry.id;
    copy.className = `gallery-${entry.source.slice('draw-'.length)}`;
    if (entry.tag === 'button') {
      copy.type = 'button';
      copy.addEventListener('click', () => doc.getElementById(entry.source)?.click());
    }
    bar.append(copy);
    return { entry, copy };
  });

  const sync = () => {
    for (const { entry, copy } of copies) copyControl(doc.getElementById(entry.source), copy);
  };

  const Observer = doc.defaultView?.MutationObserver ?? globalThis.MutationObserver;
  let observer = null;
  let queued = false;
  const queueSync = () => {
    if (queued) return;
    queued = true;
    queueMicrotask(() => {
      queued = false;
      sync();
    });
  };

  return Object.freeze({
    element: bar,
    sync,
    // Follows the board while the gallery is shown.
    follow() {
      sync();
      if (observer || typeof Observer !== 'function') return;
      observer = new Observer(queueSync);
      for (const { entry } of copies) {
        const source = doc.getElementById(entry.source);
        if (source) observer.observe(source, { attributes: true, childList: true, characterData: true, subtree: true });
      }
    },
    unfollow() {
      observer?.disconnect();
      observer = null;
    },
  });
}
