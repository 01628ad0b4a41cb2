// The About dialog: logo, version, the maker's line and the ways into the
// manual and the advanced settings.
//
// The version and the addresses are the ones the host was built with
// (buildInfo); a build without a maker's address shows the name as plain
// text, one without a donation address has no donation button at all.

import { ui } from '../core/state.js';
import { h } from '../toolkit/utils.js';
import { t, pick } from '../toolkit/i18n.js';
import { buildInfo, openExternal } from '../toolkit/wincontrols.js';
import { logoSrc } from '../settings/theme-apply.js';
import { openAdvancedSettingsPanel } from '../settings/adv-settings.js';
import { openModal, closeModal } from './modals-core.js';

// --- pure part -------------------------------------------------------------------

/**
 * What the dialog shows, from the build's values and the language: the
 * version line, the maker (null without a name; the link only with an
 * address), the donation offer (null without an address) and the two
 * buttons with the panel tab each opens.
 */
export function creditsModel(info, lang) {
  const tr = (key) => t(key, lang);
  return {
    version: info.version ? `${tr('version')} ${info.version}` : '',
    maker: info.makerName
      ? { by: pick('Vytvořil', 'Made by', lang), name: info.makerName, url: info.makerUrl || '' }
      : null,
    donation: info.donationUrl ? { label: tr('kofiText'), url: info.donationUrl } : null,
    actions: [
      { icon: '📖', label: pick('Návod k použití', 'User manual', lang), tab: 'navod' },
      { icon: '⚙', label: pick('Pokročilé nastavení', 'Advanced settings', lang), tab: 'zobrazeni' },
    ],
  };
}

// --- drawing part ----------------------------------------------------------------

function heroBlock(m) {
  const hero = h('div', 'credits-hero');
  hero.append(h('img', 'ch-logo-img', { src: logoSrc(), alt: 'Zorvanta' }));
  if (m.version) hero.append(h('div', 'ch-ver', { textContent: m.version }));
  if (m.maker) {
    const line = h('div', 'ch-by-line', { textContent: `${m.maker.by} ` });
    if (m.maker.url) {
      line.append(h('a', 'ch-author-link', {
        href: m.maker.url,
        textContent: m.maker.name,
        // The page itself never navigates; the host opens the browser.
        onclick: (e) => { e.preventDefault(); openExternal(m.maker.url); },
      }));
    } else {
      line.append(h('span', 'ch-author', { textContent: m.maker.name }));
    }
    hero.append(line);
  }
  if (m.donation) {
    hero.append(h('div', 'ch-kofi-label', { textContent: m.donation.label }));
    const btn = h('button', 'kofi-btn', { type: 'button', onclick: () => openExternal(m.donation.url) });
    // The button's image ships only with a build that has a donation
    // address; without the file the button still reads as what it is.
    const img = h('img', null, { src: 'assets/kofi.png', alt: 'Ko-fi' });
    img.onerror = () => img.replaceWith(h('span', 'kofi-text', { textContent: 'Ko-fi' }));
    btn.append(img);
    hero.append(btn);
  }
  return hero;
}

export function openCredits() {
  const m = creditsModel(buildInfo(), ui.lang);
  openModal('', '', (body, box) => {
    box.querySelector('.modal-header')?.remove();
    body.classList.add('credits-body');
    box.append(h('button', 'modal-close-btn', {
      type: 'button',
      textContent: '✕',
      title: t('cancel'),
      onclick: closeModal,
    }));

    const row = h('div', 'credits-act-row');
    for (const a of m.actions) {
      const btn = h('button', 'credits-act-btn', {
        type: 'button',
        // The panel opens on the next turn, once this click has been handled
        // all the way through: no part of it can then count as a click
        // outside the new panel.
        onclick: () => {
          closeModal();
          setTimeout(() => openAdvancedSettingsPanel(a.tab), 0);
        },
      });
      btn.dataset.tab = a.tab;
      btn.append(h('span', 'cab-icon', { textContent: a.icon }), h('span', null, { textContent: a.label }));
      row.append(btn);
    }
    const rest = h('div', 'credits-rest');
    rest.append(row);
    body.append(heroBlock(m), rest);
  });
}
