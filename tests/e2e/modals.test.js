// The dialog framework driven inside the real page: the modules are imported
// in the page itself, so they share state with the running program.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { useApp } from './harness.js';

const EVIL = '<img src=x onerror=alert(1)> & "x"';
const NBSP = '\u00a0';

const app = useApp();

// Run an async function body in the page with the framework at hand:
// `m` (the dialog module), `ui` (page state) and `log` (calls recorded by the
// callbacks that the test hands in).
async function page(body, ...args) {
  const res = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const args = Array.prototype.slice.call(arguments, 0, -1);
    Promise.all([import('/dialogs/modals-core.js'), import('/core/state.js')])
      .then(async ([m, s]) => {
        window.__log = window.__log || [];
        const log = window.__log;
        const ui = s.ui;
        const fn = async (m, ui, log, args) => { ${body} };
        return fn(m, ui, log, args);
      })
      .then((v) => done({ ok: v === undefined ? null : v }), (e) => done({ err: String(e && e.stack || e) }));
  `, ...args);
  if (res.err) throw new Error(res.err);
  return res.ok;
}

const modalShown = () => page(`return getComputedStyle(document.getElementById('modal')).display !== 'none';`);
const title = () => page(`return document.querySelector('#modal-box .modal-title').textContent;`);
const log = () => page(`return log.slice();`);
// Waits in the page past the 50 ms focus step of any dialog opened before:
// timers fire in order, so one set later with a longer delay fires after it.
const settle = () => page(`await new Promise((r) => setTimeout(r, 60));`);
const click = async (css) => (await app.driver.findElement(By.css(css))).click();
// A point on the backdrop well away from the centred box.
const clickBackdrop = () => app.driver.actions().move({ x: 6, y: 60, origin: 'viewport' }).click().perform();
const pressEscape = () => app.driver.actions().sendKeys(Key.ESCAPE).perform();

beforeEach(async () => {
  await page(`
    const layers = await import('/toolkit/layers.js');
    for (const l of layers.openLayers().reverse()) layers.closeLayer(l);
    log.length = 0;
    ui.lang = 'en';
    ui.currency = 'CZK';
  `);
});

test('header: title and subtitle as literal text; no subtitle element when empty or missing', async () => {
  await page(`m.openModal(args[0], args[0], () => {});`, EVIL);
  assert.equal(await modalShown(), true);
  const shown = await page(`
    const box = document.getElementById('modal-box');
    return {
      title: box.querySelector('.modal-title').textContent,
      sub: box.querySelector('.modal-subtitle').textContent,
      img: box.querySelectorAll('img').length,
      order: [...box.children].map((c) => c.className),
    };`);
  assert.deepEqual(shown, { title: EVIL, sub: EVIL, img: 0, order: ['modal-header', 'modal-body'] });

  for (const sub of ['', null, undefined]) {
    const r = await page(`
      m.openModal('', args[0], () => {});
      const box = document.getElementById('modal-box');
      return { titles: box.querySelectorAll('.modal-title').length, text: box.querySelector('.modal-title').textContent,
               subs: box.querySelectorAll('.modal-subtitle').length, headers: box.querySelectorAll('.modal-header').length };`, sub);
    assert.deepEqual(r, { titles: 1, text: '', subs: 0, headers: 1 }, `subtitle ${sub}`);
  }
});

test('opening replaces the shown dialog; the builder gets the body and the box', async () => {
  const r = await page(`
    m.openModal('One', '', (body) => body.append(document.createTextNode('first')));
    let seen;
    m.openModal('Two', '', (body, box) => { seen = [body.className, box.id, body.isConnected]; body.append(document.createTextNode('second')); });
    const box = document.getElementById('modal-box');
    return { seen, bodies: box.querySelectorAll('.modal-body').length, text: box.querySelector('.modal-body').textContent };`);
  // The body is filled before it is attached, then appended after the header.
  assert.deepEqual(r, { seen: ['modal-body', 'modal-box', false], bodies: 1, text: 'second' });
  assert.equal(await title(), 'Two');
});

test('Escape closes from anywhere without running a callback; Enter in a one-line field is Save', async () => {
  const open = () => page(`m.buildFormModal('F', '', [{ key: 'a', label: 'A' }, { key: 'b', label: 'B', type: 'select', options: [['x', 'X'], ['y', 'Y']] }],
    (v) => log.push(['save', v]), () => log.push(['del']));`);
  await open();
  await settle();
  // Enter in the text field presses the default button, as in the desktop's dialogs.
  await app.driver.switchTo().activeElement().sendKeys('typed', Key.ENTER);
  assert.equal(await modalShown(), false);
  assert.deepEqual(await log(), [['save', { a: 'typed', b: 'x' }]]);
  // Enter on a button is that button's own, here Delete's.
  await page(`log.length = 0;`);
  await open();
  await settle();
  await page(`document.querySelector('#modal-box .btn-del').focus();`);
  await app.driver.switchTo().activeElement().sendKeys(Key.ENTER);
  assert.deepEqual(await log(), [['del']]);

  await page(`log.length = 0;`);
  await open();
  await settle();
  await app.driver.switchTo().activeElement().sendKeys('typed');
  await app.driver.switchTo().activeElement().sendKeys(Key.ESCAPE);
  assert.equal(await modalShown(), false);
  assert.deepEqual(await log(), []);

  // With focus outside any dialog and nothing open, Escape is harmless.
  await page(`document.getElementById('content').setAttribute('tabindex', '-1'); document.getElementById('content').focus();`);
  await pressEscape();
  assert.equal(await modalShown(), false);

  // Closing leaves the content in place until the next opening.
  assert.equal(await page(`return document.querySelectorAll('#modal-box .form-row').length;`), 2);
});

test('backdrop click closes, unless the builder cleared the binding; Escape still closes that one', async () => {
  await page(`m.openModal('Plain', '', () => {});`);
  await clickBackdrop();
  assert.equal(await modalShown(), false);

  await page(`m.openModal('Locked', '', () => { document.getElementById('modal-bg').onclick = null; });`);
  await clickBackdrop();
  assert.equal(await modalShown(), true);
  await pressEscape();
  assert.equal(await modalShown(), false);

  // The next dialog gets the binding back.
  await page(`m.openModal('Again', '', () => {});`);
  await clickBackdrop();
  assert.equal(await modalShown(), false);
});

test('a click inside the box does not close the dialog', async () => {
  await page(`m.openModal('Stay', 'sub', () => {});`);
  await click('#modal-box .modal-title');
  assert.equal(await modalShown(), true);
});

test('action buttons close first, then call back; a callback may open the next dialog', async () => {
  const chain = `
    m.buildFormModal('First', '', [{ key: 'a', label: 'A', value: 'v' }],
      (vals) => {
        log.push(['save', getComputedStyle(document.getElementById('modal')).display, vals.a]);
        m.buildFormModal('Second', '', [{ key: 'b', label: 'B', type: 'select', options: [{ value: 1, label: 'one' }] }], () => {});
      },
      () => {
        log.push(['del', getComputedStyle(document.getElementById('modal')).display]);
        m.confirmDelOtModal('Next', () => log.push(['confirmed']));
      });`;

  await page(chain);
  await click('#modal-box .btn-ok');
  assert.deepEqual(await log(), [['save', 'none', 'v']]);
  assert.equal(await modalShown(), true);
  assert.equal(await title(), 'Second');
  // The deferred focus looks at the box when it fires: it lands in the newer dialog.
  await settle();
  assert.equal(await page(`return document.activeElement.tagName + ':' + !!document.activeElement.closest('#modal-box');`), 'SELECT:true');

  await page(`log.length = 0;` + chain);
  await click('#modal-box .btn-del');
  assert.deepEqual(await log(), [['del', 'none']]);
  assert.equal(await title(), 'Delete item');
  await click('#modal-box .btn-del');
  assert.deepEqual(await log(), [['del', 'none'], ['confirmed']]);
  assert.equal(await modalShown(), false);

  await page(`log.length = 0;` + chain);
  await click('#modal-box .btn-cc');
  assert.equal(await modalShown(), false);
  assert.deepEqual(await log(), []);
});

test('focus: the box at once, the first input or select in document order 50 ms later; buttons-only dialogs keep it on the box', async () => {
  const atOnce = await page(`m.openModal('Focus', '', (body) => {
      body.append(document.createElement('button'));
      const sel = document.createElement('select'); sel.id = 'first-ctl'; sel.append(new Option('x', 'x'));
      const inp = document.createElement('input'); inp.id = 'second-ctl';
      body.append(sel, inp);
      // Something else grabbing the focus right away is overruled after 50 ms.
      setTimeout(() => body.querySelector('button').focus(), 0);
    });
    return document.activeElement.id;`);
  assert.equal(atOnce, 'modal-box');
  await settle();
  assert.equal(await page(`return document.activeElement.id;`), 'first-ctl');

  await page(`
    const c = document.getElementById('content'); c.setAttribute('tabindex', '-1'); c.focus();
    m.openModal('Buttons', '', (body) => { const b = document.createElement('button'); b.textContent = 'ok'; body.append(b); });`);
  await settle();
  // Not on a button: Enter must not confirm a deletion nobody chose.
  assert.equal(await page(`return document.activeElement.id;`), 'modal-box');
});

test('form dialog: rows, controls and the values record as text', async () => {
  await page(`m.buildFormModal(args[0], '', [
      { key: 'name', label: args[0], value: args[0] },
      { key: 'amount', label: 'Amount', type: 'number', value: 100, min: 0, max: 500 },
      { key: 'day', label: 'Day', type: 'select', value: 3, options: [[1, '1.'], [2, '2.'], [3, '3.']] },
      { key: 'kind', label: 'Kind', type: 'select', value: 'nope', options: [{ value: 'a', label: 'A' }, { value: 'b', label: 'B' }] },
      { key: 'pwd', label: 'Password', type: 'password' },
      { key: 'empty', label: 'Empty' },
    ], (v) => log.push(v));`, EVIL);

  const shape = await page(`
    const rows = [...document.querySelectorAll('#modal-box .form-row')];
    return {
      rows: rows.map((r) => [r.querySelector('label').textContent, r.children[1].tagName, r.children[1].type]),
      amount: ['min', 'max'].map((a) => rows[1].children[1].getAttribute(a)),
      nameMin: rows[0].children[1].hasAttribute('min'),
      day: rows[2].children[1].value,
      kind: rows[3].children[1].value,
      buttons: [...document.querySelectorAll('#modal-box .modal-actions button')].map((b) => [b.className, b.textContent]),
      img: document.querySelectorAll('#modal-box img').length,
    };`);
  assert.deepEqual(shape, {
    rows: [[EVIL, 'INPUT', 'text'], ['Amount', 'INPUT', 'number'], ['Day', 'SELECT', 'select-one'],
      ['Kind', 'SELECT', 'select-one'], ['Password', 'INPUT', 'password'], ['Empty', 'INPUT', 'text']],
    amount: ['0', '500'],
    nameMin: false,
    day: '3',        // number 3 matched option "3" as text
    kind: 'a',       // no match: the first option
    buttons: [['btn-cc', 'Cancel'], ['btn-ok', 'Save']],
    img: 0,
  });

  // Let the deferred focus land first, or it would pull the typing into the first field.
  await settle();
  assert.equal(await page(`return document.activeElement === document.querySelector('#modal-box input');`), true);
  // Typed text that is no number: the number field reports the empty text.
  const amount = await app.driver.findElement(By.css('#modal-box input[type=number]'));
  await amount.clear();
  await amount.sendKeys('abc');
  await (await app.driver.findElement(By.css('#modal-box input[type=password]'))).sendKeys('s3cret');
  await click('#modal-box .btn-ok');
  assert.equal(await modalShown(), false);
  assert.deepEqual(await log(), [{ name: EVIL, amount: '', day: '3', kind: 'a', pwd: 's3cret', empty: '' }]);
});

test('form dialog: Delete only with onDel, at the left end of the row', async () => {
  await page(`m.buildFormModal('T', '', [], () => {}, () => {});`);
  const r = await page(`
    const row = document.querySelector('#modal-box .modal-actions');
    const [del, cc, ok] = [...row.children];
    const rb = row.getBoundingClientRect();
    return {
      classes: [...row.children].map((b) => b.className),
      texts: [...row.children].map((b) => b.textContent),
      delAtLeft: Math.abs(del.getBoundingClientRect().left - rb.left) < 2,
      okAtRight: Math.abs(ok.getBoundingClientRect().right - rb.right) < 2,
      gap: ok.getBoundingClientRect().left - cc.getBoundingClientRect().right,
    };`);
  assert.deepEqual(r, {
    classes: ['btn-del', 'btn-cc', 'btn-ok'], texts: ['Delete', 'Cancel', 'Save'],
    delAtLeft: true, okAtRight: true, gap: 8,
  });

  await page(`ui.lang = 'cs'; m.buildFormModal('T', '', [], () => {});`);
  assert.deepEqual(await page(`return [...document.querySelectorAll('#modal-box .modal-actions button')].map((b) => b.textContent);`),
    ['Zrušit', 'Uložit']);
});

test('geometry: layer above the page, box width bounds, scrolling past 84 % of the height', async () => {
  const r = await page(`
    m.openModal('G', '', (body) => { const d = document.createElement('div'); d.style.height = '3000px'; body.append(d); });
    const cs = (id) => getComputedStyle(document.getElementById(id));
    const box = document.getElementById('modal-box').getBoundingClientRect();
    return {
      z: cs('modal').zIndex, pos: cs('modal').position,
      bg: cs('modal-bg').backgroundColor,
      border: cs('modal-box').borderTopWidth,
      maxH: Math.round(box.height) <= Math.ceil(window.innerHeight * 0.84),
      overflow: cs('modal-box').overflowY,
      width: Math.round(box.width), vw: window.innerWidth,
      centred: Math.abs((box.left + box.right) / 2 - window.innerWidth / 2) < 2,
    };`);
  assert.equal(r.z, '100');
  assert.equal(r.pos, 'fixed');
  assert.equal(r.bg, 'rgba(0, 0, 0, 0.72)');
  assert.equal(r.border, '3px');
  assert.equal(r.maxH, true);
  assert.equal(r.overflow, 'auto');
  assert.equal(r.width, Math.round(Math.min(520, Math.max(320, r.vw * 0.92))));
  assert.equal(r.centred, true);
});

const CATS = [
  { key: '10', name: 'Bydlení', target: 10, goodBelow: false, color: '' },
  { key: '20', name: EVIL, target: 0, goodBelow: false, color: '#123456' },
  { key: '30', name: 'Jídlo', target: 30, goodBelow: true, color: '' },
];

async function openCatDialog(current) {
  await page(`
    ui.advCategories = args[0];
    m.openModal('Cat', '', (body) => {
      body.append(m.makeCatBtn(args[1], (k) => log.push(k)));
    });`, CATS, current);
}

const picker = () => page(`
  const ov = document.querySelectorAll('.cat-picker-overlay');
  if (!ov.length) return null;
  const opts = [...ov[0].querySelectorAll('.cat-picker-grid .cat-pick-option')];
  return {
    count: ov.length,
    inBody: ov[0].parentElement === document.body,
    title: ov[0].querySelector('.cat-picker-title').textContent,
    options: opts.map((o) => o.textContent),
    selected: opts.filter((o) => o.classList.contains('selected')).map((o) => o.textContent),
    colours: opts.map((o) => o.style.getPropertyValue('--cat-col')),
    z: getComputedStyle(ov[0]).zIndex,
  };`);
const catBtn = () => page(`const b = document.querySelector('#modal-box .cat-pick-btn');
  return [b.tagName, b.type, b.textContent, b.classList.contains('has-cat')];`);

test('category button: shows the current category, picker on top of the dialog, choice reaches onSelect', async () => {
  await openCatDialog('20');
  assert.deepEqual(await catBtn(), ['BUTTON', 'button', EVIL, true]);

  await click('#modal-box .cat-pick-btn');
  assert.deepEqual(await picker(), {
    count: 1, inBody: true, title: 'Select category',
    options: ['— none', 'Bydlení', EVIL, 'Jídlo'],
    selected: [EVIL],
    colours: ['', '', '#123456', ''],
    z: '500',
  });
  assert.equal(await page(`return document.querySelectorAll('.cat-picker-overlay img').length;`), 0);
  // The picker is what the user sees at the centre, above the dialog.
  assert.equal(await page(`return !!document.elementFromPoint(innerWidth / 2, innerHeight / 2).closest('.cat-picker-overlay');`), true);

  // A click on the box itself keeps the picker open.
  await click('.cat-picker-title');
  assert.equal((await picker()).count, 1);

  await app.driver.findElement(By.xpath("//button[contains(@class,'cat-pick-option')][.='Jídlo']")).click();
  assert.equal(await picker(), null);
  assert.deepEqual(await log(), ['30']);
  assert.deepEqual(await catBtn(), ['BUTTON', 'button', 'Jídlo', true]);
  assert.equal(await modalShown(), true);

  // The picker now marks the new state; choosing none hands over the empty key.
  await click('#modal-box .cat-pick-btn');
  assert.deepEqual((await picker()).selected, ['Jídlo']);
  await click('.cat-picker-grid .cat-pick-option');
  assert.deepEqual(await log(), ['30', '']);
  assert.deepEqual(await catBtn(), ['BUTTON', 'button', '—', false]);
  assert.equal(await modalShown(), true);
});

test('category button: a deleted key shows "—" and marks none; outside click cancels; one picker at a time', async () => {
  await page(`ui.lang = 'cs';`);
  await openCatDialog('99');
  assert.deepEqual(await catBtn(), ['BUTTON', 'button', '—', false]);

  await click('#modal-box .cat-pick-btn');
  const p = await picker();
  assert.equal(p.title, 'Vybrat kategorii');
  assert.deepEqual(p.selected, ['— bez kategorie']);

  // A second picker replaces the first.
  await page(`document.querySelector('#modal-box .cat-pick-btn').click();`);
  assert.equal((await picker()).count, 1);

  // Outside the box: gone, nothing chosen, the dialog underneath untouched.
  await app.driver.actions().move({ x: 6, y: 60, origin: 'viewport' }).click().perform();
  assert.equal(await picker(), null);
  assert.deepEqual(await log(), []);
  assert.equal(await modalShown(), true);
  assert.deepEqual(await catBtn(), ['BUTTON', 'button', '—', false]);
});

test('one-time and liquid confirmations: texts, Cancel then Delete at the left, Delete confirms', async () => {
  await page(`m.confirmDelOtModal(args[0], () => log.push(['ot', getComputedStyle(document.getElementById('modal')).display]));`, EVIL);
  const ot = await page(`
    const box = document.getElementById('modal-box');
    const row = box.querySelector('.modal-actions');
    const last = row.lastElementChild.getBoundingClientRect();
    return {
      title: box.querySelector('.modal-title').textContent,
      sub: box.querySelector('.modal-subtitle').textContent,
      text: box.querySelector('.modal-body p').textContent,
      buttons: [...row.children].map((b) => b.className + ':' + b.textContent),
      leftEnd: row.getBoundingClientRect().right - last.right > 50,
      img: box.querySelectorAll('img').length,
    };`);
  assert.deepEqual(ot, {
    title: 'Delete item', sub: EVIL, text: 'This action cannot be undone.',
    buttons: ['btn-cc:Cancel', 'btn-del:Delete'], leftEnd: true, img: 0,
  });
  await click('#modal-box .btn-cc');
  assert.equal(await modalShown(), false);
  assert.deepEqual(await log(), []);

  await page(`m.confirmDelOtModal('x', () => log.push(['ot', getComputedStyle(document.getElementById('modal')).display]));`);
  await click('#modal-box .btn-del');
  assert.deepEqual(await log(), [['ot', 'none']]);

  await page(`log.length = 0; m.confirmDelLiquidModal({ name: args[0], v: [] }, () => log.push('liq'));`, EVIL);
  const liq = await page(`
    const box = document.getElementById('modal-box');
    return [box.querySelector('.modal-title').textContent, box.querySelector('.modal-subtitle').textContent,
      box.querySelector('.modal-info-block.danger').textContent,
      [...box.querySelectorAll('.modal-actions button')].map((b) => b.className)];`);
  assert.deepEqual(liq, ['Delete account', EVIL, 'This action cannot be undone.', ['btn-cc', 'btn-del']]);
  await click('#modal-box .btn-del');
  assert.deepEqual(await log(), ['liq']);
  assert.equal(await modalShown(), false);
});

test('fixed confirmation names the linked item literally; no paragraph when the link is dangling', async () => {
  const doc = {
    year: 2026, pevne: [], tekute: [], ot: {}, recNotes: {}, recSkip: {}, recOverrides: {},
    rec: {
      dovnitr: [{ id: 'i1', name: EVIL, amount: 1500, day: 1, from: 0 }],
      ven: [{ id: 'i2', name: 'Hypotéka', amount: 12000, day: 5, from: 0 }],
    },
  };
  const linkPara = () => page(`
    const block = document.querySelector('#modal-box .modal-info-block.danger');
    const ps = block.querySelectorAll('p');
    const warn = ps[1];
    return {
      sub: document.querySelector('#modal-box .modal-subtitle').textContent,
      first: ps[0] ? ps[0].textContent : block.textContent,
      paragraphs: ps.length,
      bold: warn ? warn.querySelector('b').textContent : null,
      text: warn ? warn.textContent : null,
      br: warn ? warn.querySelectorAll('br').length : null,
      img: document.querySelectorAll('#modal-box img').length,
    };`);

  await page(`ui.data = args[0]; m.confirmDelFixedModal({ name: args[1], linkedRecId: 'i1', v: [] }, () => log.push('fixed'));`, doc, EVIL);
  assert.deepEqual(await linkPara(), {
    sub: EVIL, first: 'This action cannot be undone.', paragraphs: 2,
    bold: 'Linked to item:',
    text: `Linked to item: ↑ ${EVIL} (1${NBSP}500${NBSP}Kč)Link will be removed.`,
    br: 1, img: 0,
  });
  await click('#modal-box .btn-del');
  assert.deepEqual(await log(), ['fixed']);
  assert.equal(await modalShown(), false);
  // Deleting the row is the caller's business: the linked item is untouched.
  assert.equal(await page(`return ui.data.rec.dovnitr.length;`), 1);

  await page(`m.confirmDelFixedModal({ name: 'Mortgage', linkedRecId: 'i2' }, () => {});`);
  assert.equal((await linkPara()).text, `Linked to item: ↓ Hypotéka (12${NBSP}000${NBSP}Kč)Link will be removed.`);

  for (const row of [{ name: 'Gone', linkedRecId: 'deleted-id' }, { name: 'Plain' }, { name: 'Null', linkedRecId: null }]) {
    await page(`m.confirmDelFixedModal(args[0], () => {});`, row);
    const r = await linkPara();
    assert.equal(r.paragraphs, 1, row.name);
    assert.equal(r.text, null, row.name);
  }
});
