// The tab's markup from its view (view.js, which also hands over the tab's
// texts in the page language): one string for the whole tab.
// Every text goes through escapeHtml, the fixed ones as well as those
// carrying a name, a code or a count from outside, so nothing a service
// says can become markup. Buttons name their action in data-act; the
// tab listens once, on its container.
import { escapeHtml as esc } from '../lib/escape-html.js';

const button = (act, text, { className = 'raid-btn', attrs = '' } = {}) =>
  `<button type="button" class="${className}" data-act="${act}"${attrs}>${esc(text)}</button>`;

function header(view) {
  const pill = view.catPill;
  return (
    `<header class="raid-card raid-head"><h2>${esc(view.text.title())}</h2><p class="raid-intro">${esc(view.text.intro())}</p>` +
    `<div class="raid-pills">` +
    button('copy-code', view.text.codeButton(view.code), { className: 'raid-pill raid-code', attrs: ` title="${esc(view.text.codeTitle())}"` }) +
    `<span class="raid-pill raid-pill-${pill.tone === 'good' ? 'good' : 'warn'}" data-raid="cat-pill">${esc(pill.text)}</span>` +
    `<span class="raid-pill">${esc(view.daily)}</span></div></header>`
  );
}

const banner = (view) =>
  view.banner ? `<div class="raid-banner${view.banner.alert ? ' raid-banner-alert' : ''}" role="status">${esc(view.banner.text)}</div>` : '';

const intruder = (view) =>
  view.intruder
    ? `<section class="raid-card raid-intruder"><div class="raid-intruder-line"><strong>${esc(view.intruder.line)}</strong>` +
      button('catch', view.text.catchNow(), { className: 'raid-btn raid-btn-gold' }) +
      `</div><div class="raid-stage" data-raid="stage"><span class="raid-stage-hint">${esc(view.text.stageHint())}</span>` +
      `<div class="raid-stage-cat" data-raid="stage-cat">${esc(view.intruder.cat)}</div></div></section>`
    : '';

const missing = (view) =>
  view.missing.length
    ? `<section class="raid-card"><h3>${esc(view.text.missingHeading())}</h3>` +
      view.missing.map((fish) => `<div class="raid-row raid-missing"><strong>${esc(fish.name)}</strong><span>${esc(fish.line)}</span></div>`).join('') +
      `</section>`
    : '';

function friendRow(friend) {
  const disabled = friend.blocked ? ' disabled' : '';
  return (
    `<div class="raid-row raid-friend"><span class="raid-dot${friend.online ? ' raid-dot-online' : ''}"></span>` +
    `<span class="raid-friend-name">${esc(friend.name)}</span><span class="raid-friend-status">${esc(friend.status)}</span>` +
    button('dispatch', friend.button, { className: 'raid-btn raid-btn-gold', attrs: ` data-index="${esc(friend.index)}"${disabled}` }) +
    `</div>`
  );
}

const friends = (view) =>
  `<section class="raid-card"><div class="raid-card-head"><h3>${esc(view.text.friendsHeading())}</h3>${button('refresh', view.text.refreshFriends())}</div>` +
  `<form class="raid-bind" data-raid="bind-form"><input type="text" data-raid="code-field" maxlength="8" autocomplete="off" spellcheck="false" ` +
  `placeholder="${esc(view.text.codePlaceholder())}" /><button type="submit" class="raid-btn">${esc(view.text.bind())}</button></form>` +
  (view.friends.length ? view.friends.map(friendRow).join('') : `<p class="raid-empty">${esc(view.text.noFriends())}</p>`) +
  `</section>`;

function trophyRow(trophy, texts) {
  return (
    `<div class="raid-row raid-trophy${trophy.highlight ? ' raid-trophy-highlight' : ''}"><div class="raid-trophy-text">` +
    `<strong>${esc(trophy.name)}</strong>${trophy.highlight ? `<span class="raid-first-day">${esc(texts.firstDay())}</span>` : ''}` +
    `<span class="raid-trophy-line">${esc(trophy.line)}</span></div>` +
    button('return', trophy.returnText, { attrs: ` data-index="${esc(trophy.index)}"` }) +
    `</div>`
  );
}

const trophies = (view) =>
  `<section class="raid-card"><h3>${esc(view.text.trophiesHeading())}</h3>` +
  (view.trophies.length ? view.trophies.map((trophy) => trophyRow(trophy, view.text)).join('') : `<p class="raid-empty">${esc(view.text.noTrophies())}</p>`) +
  `</section>`;

const trial = (view) =>
  `<details class="raid-card raid-trial" data-raid="trial"><summary>${esc(view.text.trialSummary())}</summary><div class="raid-trial-buttons">` +
  button('trial-intruder', view.text.trialIntruderButton()) +
  button('trial-dispatch', view.text.trialDispatchButton()) +
  `</div></details>`;

export function panelMarkup(view) {
  return header(view) + banner(view) + intruder(view) + missing(view) + friends(view) + trophies(view) + trial(view);
}
