// Development page for the desktop check of packs earned by typing: the
// drawing board's pack row and ink bar with the host's vault, reported
// through the console whenever they change. It first opens the starter
// packs still offered; after that it opens, once, the first brush pack the
// roll button offers. It also says how many buttons of the open ink groups
// show their 3D thumbnail.
import { mountDrawBoard } from '../fish-lab/draw-board.js';
import { hostApi, hostHandle, invoke } from '../lib/host.js';

const host = hostHandle();
const el = (id) => document.getElementById(id);
const board = mountDrawBoard(document, { host, cloudRequest: () => null, language: () => 'en' });
let ready = false;
let opened = false;
let last = '';
let lastThumbs = '';

// How many ink buttons of the open groups show their 3D thumbnail.
function reportThumbs() {
  const open = [...document.querySelectorAll('#draw-fx details[open] .draw-ink')];
  const shown = open.filter((button) => {
    const thumb = button.querySelector('.draw-ink-thumb');
    return thumb && !thumb.hidden && (thumb.getAttribute('src') ?? '').startsWith('data:image/png');
  });
  const text = `${shown.length}/${open.length}`;
  if (text === lastThumbs) return;
  lastThumbs = text;
  console.log(`marevo ink-thumbs ${text}`);
}

function report() {
  reportThumbs();
  const roll = el('draw-roll');
  const row = {
    ready,
    typing: el('draw-typing').textContent,
    roll: roll.textContent,
    rollDisabled: roll.disabled,
    reward: el('draw-reward').open ? el('draw-reward-text').textContent : '',
    info: el('draw-info').textContent,
  };
  const text = JSON.stringify(row);
  if (text === last) return;
  last = text;
  console.log(`marevo ink-packs ${text}`);
  if (ready && !opened && !roll.disabled && row.roll.startsWith('Open ink pack') && !row.roll.endsWith('(0)')) {
    opened = true;
    roll.click();
  }
}

async function start() {
  // A hidden window draws no 3D thumbnails: the studio shows itself.
  await invoke('toggle_studio', {});
  await hostApi().listen('vault-progress-changed', () => board.syncVault());
  await board.syncVault();
  while (board.starterAvailable) {
    if (!(await board.openBrush(true))) break;
    el('draw-reward-close').click();
  }
  ready = true;
  report();
}

new MutationObserver(report).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
if (host) start().catch((error) => console.log(`marevo ink-packs error ${String(error)}`));
else console.log('marevo ink-packs error no host');
