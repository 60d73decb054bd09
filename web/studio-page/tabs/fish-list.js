// "My fish" in the tank tab: each drawn fish with its picture, name, body
// size and place, a button that moves it into or out of the tank and a
// delete that takes a second click within the board's arming time; "clear
// all" follows the same rule. Names are set as text.
import { DELETE_ARM_MS } from '../../fish-lab/draw-board/works-list.js';

const ALL = '\u0000all';

// board: {fish, toggleFishInTank(id), deleteFish(id), clearAllFish()};
// changed() runs after any change the list made.
export function mountFishList({ doc, board, text, changed, setTimer = setTimeout, clearTimer = clearTimeout }) {
  const list = doc.getElementById('tank-fish');
  const clearAll = doc.getElementById('tank-clear-all');
  let armed = null;
  let timer = null;

  function disarm() {
    if (timer !== null) clearTimer(timer);
    timer = null;
    armed = null;
  }

  function arm(id) {
    disarm();
    armed = id;
    timer = setTimer(() => {
      timer = null;
      armed = null;
      render();
    }, DELETE_ARM_MS);
  }

  const button = (action, label, id) => {
    const b = doc.createElement('button');
    b.type = 'button';
    b.dataset.action = action;
    b.dataset.id = id;
    b.textContent = label;
    return b;
  };

  function render() {
    const fish = board.fish;
    if (armed && armed !== ALL && !fish.some((f) => f.id === armed)) disarm();
    if (clearAll) {
      clearAll.hidden = fish.length === 0;
      clearAll.textContent = armed === ALL ? text('confirmClearAll') : text('clearAllFish', { n: fish.length });
      clearAll.classList.toggle('is-armed', armed === ALL);
    }
    if (!list) return;
    list.replaceChildren();
    if (fish.length === 0) {
      const empty = doc.createElement('p');
      empty.className = 'tank-fish-empty';
      empty.textContent = text('emptyFish');
      list.append(empty);
      return;
    }
    for (const work of fish) {
      const row = doc.createElement('div');
      row.className = 'tank-fish-row';
      row.dataset.id = work.id;
      const picture = doc.createElement('img');
      picture.alt = '';
      picture.src = work.png;
      const label = doc.createElement('span');
      label.textContent = [work.name, text(work.size === 'medium' ? 'mediumFish' : 'smallFish'), text(work.inTank ? 'inTank' : 'inStorage')].join(' · ');
      const toggle = button('toggle', text(work.inTank ? 'removeTank' : 'saveFish'), work.id);
      const remove = button('delete', text(armed === work.id ? 'confirmDeleteShort' : 'deleteArt'), work.id);
      remove.classList.toggle('is-armed', armed === work.id);
      row.append(picture, label, toggle, remove);
      list.append(row);
    }
  }

  function press(action, id) {
    if (action === 'delete' && armed !== id) {
      arm(id);
      render();
      return;
    }
    disarm();
    if (action === 'delete') board.deleteFish(id);
    else if (action === 'toggle') board.toggleFishInTank(id);
    render();
    changed();
  }

  list?.addEventListener('click', (event) => {
    const target = event.target?.closest?.('button[data-action]');
    if (target && list.contains(target)) press(target.dataset.action, target.dataset.id);
  });
  clearAll?.addEventListener('click', () => {
    if (armed !== ALL) {
      arm(ALL);
      render();
      return;
    }
    disarm();
    board.clearAllFish();
    render();
    changed();
  });

  return Object.freeze({ render });
}
