// Everything that floats over the page, in the real program: Escape closes
// the topmost layer first, Tab stays inside the topmost dialog, the focus
// goes into a new dialog and back to the control that opened it, and clicks
// outside close what asked for it. Real keys and real clicks wherever a user
// could make them.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { useApp, inPage, waitFor } from './harness.js';

const app = useApp({ ready: `document.querySelectorAll('.mo-btn').length === 12`, setUp: (a) => installKit(a) });

const CATS = [
  { key: '10', name: 'Bydlení', target: 10, goodBelow: false, color: '' },
  { key: '20', name: 'Jídlo', target: 20, goodBelow: true, color: '#123456' },
];

// A page-side kit: the modules, a log, an opener button in the content, and
// stand-ins for the popover and the settings panels built the way they will
// be (a full-window overlay around a box, pushed on the stack).
function installKit(app) {
  return inPage(app, async (cats) => {
  const [layers, m, s] = await Promise.all([
    import('/toolkit/layers.js'), import('/dialogs/modals-core.js'), import('/core/state.js')]);
  s.ui.lang = 'en';
  s.ui.advCategories = cats;
  const kit = { layers, m, log: [] };
  // The dialog the opener opens: an input, a list, a category button and two
  // action buttons, the second of which opens a further dialog.
  kit.openForm = () => m.openModal('Form', '', (body) => {
    const inp = document.createElement('input'); inp.id = 'f-text';
    const sel = document.createElement('select'); sel.id = 'f-list'; sel.append(new Option('a', 'a'));
    const cat = m.makeCatBtn('10', (k) => kit.log.push(['cat', k])); cat.id = 'f-cat';
    const cc = document.createElement('button'); cc.className = 'btn-cc'; cc.textContent = 'Cancel';
    cc.onclick = () => m.closeModal();
    const next = document.createElement('button'); next.className = 'btn-ok'; next.textContent = 'Next';
    next.onclick = () => { m.closeModal(); m.confirmDelOtModal('second', () => kit.log.push(['confirmed'])); };
    body.append(inp, sel, cat, cc, next);
  });
  kit.fake = (name, level, rect, { dim = false, owner } = {}) => {
    const overlay = document.createElement('div');
    overlay.className = `fake-layer fake-${name}`;
    Object.assign(overlay.style, { position: 'fixed', inset: '0', zIndex: String(level), background: dim ? 'rgba(0,0,0,.65)' : 'transparent' });
    const box = document.createElement('div');
    box.className = 'fake-box';
    Object.assign(box.style, { position: 'absolute', left: `${rect[0]}px`, top: `${rect[1]}px`, width: `${rect[2]}px`, height: `${rect[3]}px`, background: 'gray' });
    const btn = document.createElement('button'); btn.textContent = name; btn.className = 'fake-btn';
    box.append(btn);
    overlay.append(box);
    document.body.append(overlay);
    return layers.pushLayer(overlay, {
      level, box, closeOnOutsideClick: true, keepOpenOn: ['#profile-btn'], owner,
      onClose: (reason) => { kit.log.push([name, reason]); overlay.remove(); },
    });
  };
  const opener = document.createElement('button');
  opener.id = 'opener';
  opener.textContent = 'open';
  opener.onclick = () => kit.openForm();
  window.__kit = kit;
  kit.placeOpener = () => document.getElementById('content').prepend(opener);
  kit.placeOpener();
  }, CATS);
}

beforeEach(() => inPage(app, () => {
  const { layers, log } = window.__kit;
  for (const l of layers.openLayers().reverse()) layers.closeLayer(l, { restoreFocus: false });
  log.length = 0;
  window.__kit.placeOpener();
  document.activeElement?.blur();
}));

const kitLog = () => inPage(app, () => window.__kit.log.slice());
const stack = () => inPage(app, () => window.__kit.layers.openLayers().map((l) => l.element.id || l.element.className));
// What has the focus, as a short name.
const focused = () => inPage(app, () => {
  const a = document.activeElement;
  if (!a || a === document.body) return 'body';
  return a.id || a.className || a.tagName;
});
const press = (...keys) => app.driver.actions().sendKeys(...keys).perform();
const shiftTab = () => app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
const click = async (css) => app.driver.findElement(By.css(css)).click();
const clickAt = (x, y) => app.driver.actions().move({ x, y, origin: 'viewport' }).click().perform();
// Past the dialog's 50 ms focus step.
const settle = () => new Promise((r) => setTimeout(r, 120));

test('Escape closes the picker first, the dialog with the second press; the focus steps back each time', async () => {
  await click('#opener');
  await settle();
  await click('#f-cat');
  assert.deepEqual(await stack(), ['modal', 'cat-picker-overlay']);
  // The picker takes the focus on the marked choice.
  assert.equal(await inPage(app, () => document.activeElement.textContent), 'Bydlení');

  await press(Key.ESCAPE);
  assert.deepEqual(await stack(), ['modal']);
  assert.equal(await inPage(app, () => document.querySelectorAll('.cat-picker-overlay').length), 0);
  assert.equal(await inPage(app, () => getComputedStyle(document.getElementById('modal')).display), 'flex');
  assert.equal(await focused(), 'f-cat');
  assert.deepEqual(await kitLog(), [], 'nothing chosen');

  await press(Key.ESCAPE);
  assert.deepEqual(await stack(), []);
  assert.equal(await inPage(app, () => getComputedStyle(document.getElementById('modal')).display), 'none');
  assert.equal(await focused(), 'opener');

  // With nothing open, Escape is harmless.
  await press(Key.ESCAPE);
  assert.equal(await focused(), 'opener');
});

test('closing the dialog under an open picker takes the picker with it', async () => {
  await click('#opener');
  await click('#f-cat');
  await inPage(app, () => window.__kit.m.closeModal());
  assert.deepEqual(await stack(), []);
  assert.equal(await inPage(app, () => document.querySelectorAll('.cat-picker-overlay').length), 0);
  // A replacing dialog does the same.
  await click('#opener');
  await click('#f-cat');
  await inPage(app, () => window.__kit.m.openModal('Other', '', () => {}));
  assert.deepEqual(await stack(), ['modal']);
  assert.equal(await inPage(app, () => document.querySelectorAll('.cat-picker-overlay').length), 0);
});

test('Tab and Shift+Tab go round inside the topmost dialog, never to the page behind', async () => {
  await click('#opener');
  await settle();
  assert.equal(await focused(), 'f-text');
  const walk = async (n, back) => {
    const seen = [];
    for (let i = 0; i < n; i++) {
      await (back ? shiftTab() : press(Key.TAB));
      seen.push(await focused());
    }
    return seen;
  };
  assert.deepEqual(await walk(5), ['f-list', 'f-cat', 'btn-cc', 'btn-ok', 'f-text']);
  assert.deepEqual(await walk(2, true), ['btn-ok', 'btn-cc']);

  // Focus lost to the backdrop area (a click beside the controls inside the
  // box): Tab comes back in at the start, Shift+Tab at the end.
  await inPage(app, () => document.getElementById('modal-box').focus());
  assert.deepEqual(await walk(1), ['f-text']);
  await inPage(app, () => document.getElementById('modal-box').focus());
  assert.deepEqual(await walk(1, true), ['btn-ok']);

  // Over the dialog, the picker is the topmost layer: Tab stays among its
  // choices, starting from the marked one.
  await click('#f-cat');
  const texts = [];
  for (let i = 0; i < 3; i++) {
    await press(Key.TAB);
    texts.push(await inPage(app, () => document.activeElement.textContent));
  }
  assert.deepEqual(texts, ['Jídlo', '— none', 'Bydlení']);

  // A dialog with nothing to focus keeps the focus on its box.
  await press(Key.ESCAPE);
  await inPage(app, () => window.__kit.m.openModal('Empty', '', () => {}));
  assert.deepEqual(await walk(2), ['modal-box', 'modal-box']);
});

test('the focus goes back to the opening control however the dialog closes', async () => {
  const ways = {
    escape: () => press(Key.ESCAPE),
    backdrop: () => clickAt(6, 60),
    cancel: () => click('#modal-box .btn-cc'),
    // An action that opens the next dialog: that one's closing returns the
    // focus to where the first dialog came from.
    chained: async () => {
      await click('#modal-box .btn-ok');
      assert.equal(await inPage(app, () => document.querySelector('#modal-box .modal-title').textContent), 'Delete item');
      assert.equal(await focused(), 'modal-box', 'the next dialog has the focus');
      await click('#modal-box .btn-cc');
    },
    // Choosing in the picker gives the focus to the category button; then
    // the dialog closes as usual.
    picked: async () => {
      await click('#f-cat');
      await click('.cat-pick-option:nth-child(3)');
      assert.equal(await focused(), 'f-cat');
      assert.deepEqual(await kitLog(), [['cat', '20']]);
      await press(Key.ESCAPE);
    },
  };
  for (const [way, close] of Object.entries(ways)) {
    await click('#opener');
    assert.equal(await inPage(app, () => !!document.activeElement.closest('#modal-box')), true, `${way}: focus in the new dialog`);
    // Past the dialog's own focus step, which would otherwise land after
    // the quick clicks below.
    await settle();
    await close();
    assert.deepEqual(await stack(), [], way);
    assert.equal(await focused(), 'opener', way);
  }

  // An opener that a redraw has replaced meanwhile cannot take the focus
  // back; nothing behind the page gets it by accident either.
  await click('#opener');
  await inPage(app, () => document.getElementById('opener').remove());
  await press(Key.ESCAPE);
  assert.equal(await focused(), 'body');
});

test('a control that gives Escape its own meaning keeps it; the layer stays', async () => {
  await click('#opener');
  await settle();
  const r = await inPage(app, async () => {
    const { inlineText } = await import('/toolkit/utils.js');
    const span = document.createElement('span');
    document.getElementById('modal-box').querySelector('.modal-body').append(span);
    const got = [];
    inlineText(span, 'old', (v) => { got.push(v); span.textContent = v; });
    window.__got = got;
    return document.activeElement.className;
  });
  assert.equal(r, 'ci left');
  await press('new', Key.ESCAPE);
  assert.deepEqual(await inPage(app, () => window.__got), ['old']);
  assert.deepEqual(await stack(), ['modal']);
  await press(Key.ESCAPE);
  assert.deepEqual(await stack(), []);
});

test('outside clicks: a layer closes on a click outside it, not on a click on a layer at its level or above', async () => {
  // The settings panel (200), the advanced panel over it (210) and the
  // popover (200) as the page will stack them; each click goes to one target.
  const run = (where) => inPage(app, (where) => {
    const kit = window.__kit;
    for (const l of kit.layers.openLayers().reverse()) kit.layers.closeLayer(l, { restoreFocus: false });
    kit.log.length = 0;
    kit.fake('settings', 200, [60, 80, 200, 160]);
    kit.fake('popover', 200, [300, 80, 200, 160]);
    kit.fake('adv', 210, [540, 80, 200, 160], { dim: true });
    const box = (n) => document.querySelector(`.fake-${n} .fake-box`);
    const target = {
      content: document.getElementById('content'),
      profileBtn: document.querySelector('#profile-btn svg'),
      advBox: box('adv'),
      advDim: document.querySelector('.fake-adv'),
      settingsBox: box('settings').firstChild,
      popoverBox: box('popover'),
      settingsDim: document.querySelector('.fake-settings'),
    }[where];
    target.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    // The click on the profile button also opens the real popover; only the
    // fakes are asked about (the next run closes it with the rest).
    return kit.layers.openLayers().filter((l) => l.element.classList.contains('fake-layer'))
      .map((l) => l.element.className.replace('fake-layer fake-', ''));
  }, where);
  const cases = [
    ['content', []],
    ['profileBtn', ['settings', 'popover', 'adv']],
    ['advBox', ['settings', 'popover', 'adv']],
    // The dimmed area of a layer is its own: it closes that layer alone.
    ['advDim', ['settings', 'popover']],
    ['settingsBox', ['settings', 'popover']],
    ['popoverBox', ['settings', 'popover']],
    ['settingsDim', []], // outside the popover too, though on its level
  ];
  for (const [where, left] of cases) assert.deepEqual(await run(where), left, where);
  assert.deepEqual(await kitLog(), [['adv', 'outside'], ['popover', 'outside'], ['settings', 'outside']],
    'the last case closed them top first, through their onClose');
});

test('outside clicks with the mouse: the topmost layer first, and never the click that opened a layer', async () => {
  await inPage(app, () => {
    const kit = window.__kit;
    kit.fake('settings', 200, [60, 80, 200, 160]);
    kit.fake('adv', 210, [300, 80, 200, 160], { dim: true });
  });
  await clickAt(350, 120); // inside the advanced panel
  assert.deepEqual(await stack(), ['fake-layer fake-settings', 'fake-layer fake-adv']);
  await clickAt(100, 120); // on the advanced panel's dimmed area, above the settings box
  assert.deepEqual(await stack(), ['fake-layer fake-settings']);
  await clickAt(100, 120); // now inside the settings box
  assert.deepEqual(await stack(), ['fake-layer fake-settings']);
  await clickAt(700, 400); // beside it, on its transparent overlay
  assert.deepEqual(await stack(), []);

  // A button that opens a panel at once: the same click does not close it.
  await inPage(app, () => {
    const b = document.getElementById('opener');
    b.onclick = () => window.__kit.fake('settings', 200, [60, 80, 200, 160]);
  });
  await click('#opener');
  assert.deepEqual(await stack(), ['fake-layer fake-settings']);
  // Restored for the other tests.
  await inPage(app, () => { document.getElementById('opener').onclick = () => window.__kit.openForm(); });
  await clickAt(700, 400);
  assert.deepEqual(await stack(), []);

  // A panel opened from a dialog's button sits above the dialog and goes by
  // its own rule; the dialog stays.
  await click('#opener');
  await inPage(app, () => window.__kit.fake('adv', 210, [300, 80, 200, 160], { dim: true }));
  await clickAt(700, 400);
  assert.deepEqual(await stack(), ['modal']);
  await waitFor(app, `document.getElementById('modal').style.display === 'flex'`);
});
