// Texts that tell the user about the program, checked against the program
// itself: where the profile button is and what it looks like, and what the
// first balance card holds in a year that is not the current one. Both
// languages. (The genitive month of "Od … dále" is checked where that choice
// is made, in rec-items.test.js.)
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp, inPage, waitFor } from './harness.js';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const YEAR = new Date().getFullYear();
const app = useApp({ seed: { activeProfile: 'template' }, ready: READY });

const setLang = (lang) => inPage(app, async (lang) => (await import('/toolkit/i18n.js')).setLang(lang), lang);

test('the delete-year tip and the manual send the user to the profile button where it is, as it looks', async () => {
  // The button itself: at the top left of the window, beside the logo, and
  // drawn as a person (a head and shoulders).
  const btn = await inPage(app, () => {
    const b = document.getElementById('profile-btn').getBoundingClientRect();
    const logo = document.getElementById('hdr-logo').getBoundingClientRect();
    const svg = document.querySelector('#profile-btn svg');
    return {
      left: b.left / innerWidth, top: b.top, nextToLogo: b.left - logo.right,
      shapes: [...svg.children].map((c) => c.tagName).join(' '),
    };
  });
  assert.ok(btn.left < 0.15 && btn.top < 20, `top left: ${JSON.stringify(btn)}`);
  assert.ok(btn.nextToLogo >= 0 && btn.nextToLogo < 40, 'next to the logo');
  assert.equal(btn.shapes, 'circle path', 'a head and shoulders');

  const SAYS = {
    cs: { tip: 'ikonou postavy vlevo nahoře, vedle loga', manual: 'ikonou postavy vlevo nahoře, vedle loga' },
    en: { tip: 'person icon at the top left, next to the logo', manual: 'person icon button at the top left, next to the logo' },
  };
  for (const lang of ['cs', 'en']) {
    await setLang(lang);
    await inPage(app, async () => (await import('/dialogs/modals-misc.js')).openDeleteYearModal());
    await waitFor(app, `document.getElementById('modal').style.display === 'flex'`);
    const tip = await inPage(app, () => document.querySelector('#modal-box .modal-info-sub').textContent);
    await inPage(app, async () => (await import('/dialogs/modals-core.js')).closeModal());
    const manual = await inPage(app, async (lang) => (await import('/settings/manual-content.js'))
      .manualFor(lang).map((s) => s.body.filter((r) => typeof r === 'string').join('')).join(' '), lang);
    for (const text of [tip, manual]) {
      assert.ok(!/⊙|vpravo nahoře|top right/.test(text), `${lang}: no old directions in "${text.slice(0, 120)}"`);
    }
    assert.ok(tip.includes(SAYS[lang].tip), `${lang} tip: ${tip}`);
    assert.ok(manual.includes(SAYS[lang].manual), `${lang} manual`);
  }
});

test('the first card says which day its balance is of, in past and future years too', async () => {
  const label = async (yr, lang) => {
    await setLang(lang);
    await inPage(app, async (y) => (await import('/toolkit/nav.js')).goYear(y), yr);
    return inPage(app, () => document.querySelector('.bil-card .bc-lbl').textContent);
  };
  assert.equal(await label(YEAR - 1, 'cs'), `Stav k 31. 12. ${YEAR - 1}`);
  assert.equal(await label(YEAR - 1, 'en'), `Status at 31 Dec ${YEAR - 1}`);
  assert.equal(await label(YEAR + 1, 'cs'), `Plán k 31. 12. ${YEAR + 1}`);
  assert.equal(await label(YEAR + 1, 'en'), `Planned at 31 Dec ${YEAR + 1}`);
  // In the current year it stays today's date.
  assert.match(await label(YEAR, 'cs'), /^Stav k \d+\. \p{L}+$/u);
});
