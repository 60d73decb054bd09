// Development page for the desktop check of packs earned by typing: the
// drawing board's pack row and ink bar with the host's vault, reported
// through the console whenever they change. It first opens the starter
// packs still offered; after that it opens, once, the first brush pack the
// roll button offers.
import { mountDrawBoard } from '../fish-lab/draw-board.js';
import { hostApi, invoke } from '../lib/host.js';

const host = hostApi();
const el = (id) => document.getElementById(id);
const board = mountDrawBoard(document, { invoke: host ? invoke : null, cloudRequest: () => null, language: () => 'en' });
let ready = false;
let opened = false;
let last = '';

function report() {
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
  await host.listen('vault-progress-changed', () => board.syncVault());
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
