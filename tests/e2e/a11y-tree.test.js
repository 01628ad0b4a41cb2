// What a screen reader is told, read from the real engine's accessibility
// tree over AT-SPI (tools/a11y-tree.py), in both languages: the names of the
// icon-only buttons, the dialog, the month table's header cells. The rest of
// the e2e suite runs with the accessibility bridge off (it would wait for a
// bus of its own); this file starts that bus and lets the program use it.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { useApp, inPage, waitFor, makeHome, ROOT } from './harness.js';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const LAUNCHER = '/usr/libexec/at-spi-bus-launcher';
const DUMP = join(ROOT, 'tests', 'e2e', 'tools', 'a11y-tree.py');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Whether the accessibility bus has its owner, asked without starting one.
function busOwned() {
  const r = spawnSync('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
    'org.freedesktop.DBus.NameHasOwner', 'string:org.a11y.Bus'], { encoding: 'utf8' });
  return /boolean true/.test(r.stdout || '');
}

let launcher = null;
before(async () => {
  if (busOwned()) return;
  // Ours, in its own process group, so that it and the bus it runs end
  // together; waited for, or the program's first question about it would
  // have the session bus start another one that outlives the test.
  launcher = spawn(LAUNCHER, ['--launch-immediately'], {
    detached: true,
    stdio: 'ignore',
    env: { ...process.env, HOME: makeHome().home },
  });
  for (let i = 0; i < 50 && !busOwned(); i++) await sleep(100);
});
after(() => {
  if (launcher && launcher.exitCode === null) {
    try { process.kill(-launcher.pid, 'SIGTERM'); } catch { /* gone already */ }
  }
});

async function tree(app) {
  // The tree follows a redraw in its own time.
  await sleep(400);
  const r = spawnSync('/usr/bin/python3', [DUMP, String(app.hostPid()), '15'], { encoding: 'utf8', timeout: 30000 });
  assert.equal(r.status, 0, r.stderr);
  return JSON.parse(r.stdout).nodes;
}
const wordless = (name) => !/[\p{L}\p{N}]/u.test(name);
const named = (nodes, role) => nodes.filter((n) => n.role === role).map((n) => n.name);

function setLook(app, lang, view, viewMo = 0) {
  return inPage(app, async (lang, view, viewMo) => {
    const { ui, redraw } = await import('/core/state.js');
    const { setLang } = await import('/toolkit/i18n.js');
    setLang(lang);
    ui.view = view;
    ui.viewMo = viewMo;
    redraw();
  }, lang, view, viewMo);
}

describe('the accessibility tree', { skip: !existsSync(LAUNCHER) && 'no AT-SPI bus launcher' }, () => {
  const app = useApp({ seed: { activeProfile: 'template' }, env: { NO_AT_BRIDGE: null }, ready: READY });

  test('icon buttons, tiles, the month table and a dialog carry names in the interface language', async () => {
    const NAMES = {
      cs: ['Profily', 'Předchozí rok', 'Následující rok', 'Tisk', 'Minimalizovat', 'Maximalizovat', 'Zavřít', 'O aplikaci', 'sbalit', 'Přesunout řádek'],
      en: ['Profiles', 'Previous year', 'Next year', 'Print', 'Minimize', 'Maximize', 'Close', 'About', 'collapse', 'Move row'],
    };
    for (const lang of ['cs', 'en']) {
      await setLook(app, lang, 'dash');
      const nodes = await tree(app);
      const buttons = named(nodes, 'push button');
      for (const name of NAMES[lang]) assert.ok(buttons.includes(name), `${lang}: no button named "${name}" in ${JSON.stringify(buttons)}`);
      // No button is left without a name, or with a sign for one.
      assert.deepEqual(buttons.filter(wordless), [], lang);
      // A recurring row says what it is and does; its drag handle has a name
      // of its own and is not folded into the row's.
      const edit = lang === 'cs' ? 'upravit' : 'edit';
      assert.ok(buttons.some((n) => /^mzda, .+, .+ — /.test(n) && n.endsWith(` — ${edit}`)), `${lang}: the row "mzda" in ${JSON.stringify(buttons)}`);
      const move = NAMES[lang].at(-1);
      assert.deepEqual(buttons.filter((n) => n.includes(move) && n !== move), [], lang);
    }

    await setLook(app, 'en', 'month', 0);
    let nodes = await tree(app);
    const buttons = named(nodes, 'push button');
    assert.ok(buttons.includes('Previous month') && buttons.includes('Next month'));
    assert.ok(nodes.some((n) => n.role === 'table' && n.name === 'Monthly view January'), 'a named table');
    const heads = nodes.filter((n) => n.role === 'column header').map((n) => n.name || n.text.trim());
    // The words as drawn (the style sheet writes them in capitals).
    for (const h of ['NAME', 'DAY', 'AMOUNT']) assert.ok(heads.some((x) => x.toUpperCase().startsWith(h)), `column header ${h} in ${JSON.stringify(heads)}`);
    assert.ok(buttons.some((n) => /^Edit: /.test(n)), 'row buttons name their row');
    assert.deepEqual(buttons.filter(wordless), []);
    // A row's signs are read as what they mean.
    const images = named(nodes, 'image');
    for (const n of ['Expenses', 'Income', 'recurring']) assert.ok(images.includes(n), `${n} in ${JSON.stringify([...new Set(images)])}`);

    await inPage(app, async () => (await import('/dialogs/modals-misc.js')).openNewPaymentModal());
    await waitFor(app, `document.getElementById('modal').style.display === 'flex'`);
    nodes = await tree(app);
    const title = await inPage(app, () => document.querySelector('#modal-box .modal-title').textContent);
    assert.ok(nodes.some((n) => n.role === 'dialog' && n.name === title), `a dialog named "${title}"`);
    assert.deepEqual(named(nodes, 'push button').filter(wordless), []);
    // Its fields are named by their labels.
    const fields = nodes.filter((n) => n.role === 'entry' || n.role === 'combo box' || n.role === 'spin button');
    assert.ok(fields.length > 0 && fields.every((n) => n.name), JSON.stringify(fields));

    // The About dialog's close button shows a cross only.
    await inPage(app, async () => (await import('/dialogs/modals-about.js')).openCredits());
    await waitFor(app, `!!document.querySelector('#modal-box .modal-close-btn')`);
    nodes = await tree(app);
    assert.deepEqual(named(nodes, 'push button').filter(wordless), []);
  });

  test('charts are images named by their figures, with the figures in tables', async () => {
    await inPage(app, async () => (await import('/dialogs/modals-core.js')).closeModal());
    await setLook(app, 'cs', 'month', 2);
    await inPage(app, () => document.querySelector('.analytics-toggle-btn').click());
    // The charts are drawn hidden with the view; the tree learns of them
    // being shown in its own time.
    let nodes = [];
    for (let i = 0; i < 10 && !nodes.some((n) => n.role === 'image' && n.name.startsWith('Saldo')); i++) nodes = await tree(app);
    const images = named(nodes, 'image');
    const figures = await inPage(app, async () => {
      const { ui } = await import('/core/state.js');
      const { moData } = await import('/views/render-analytics.js');
      const { fmtS } = await import('/toolkit/i18n.js');
      return ui.MO.map((m, i) => `${m} ${fmtS(moData(ui.data, i).sal)}`);
    });
    assert.ok(images.includes(`Saldo — přehled roku: ${figures.join(', ')}`), JSON.stringify(images));
    assert.ok(images.some((n) => /^Zůstatek tekutých účtů: Leden \d/.test(n)), JSON.stringify(images));
    const ring = images.find((n) => n.startsWith('Výdaje podle kategorií: '));
    assert.match(ring || '', /^Výdaje podle kategorií: [^,]+ \d+%(, [^,]+ \d+%)*$/);
    // The same figures in tables a screen reader walks cell by cell.
    const tables = named(nodes, 'table');
    for (const n of ['Saldo — přehled roku', 'Zůstatek tekutých účtů', 'Výdaje podle kategorií', 'Struktura výdajů']) {
      assert.ok(tables.includes(n), `a table "${n}" in ${JSON.stringify(tables)}`);
    }
    const cells = nodes.filter((n) => n.role === 'row header' || n.role === 'table cell').map((n) => n.name || n.text.trim());
    for (const f of figures.slice(0, 3)) assert.ok(cells.includes(f.replace(/ [^ ]*$/, '')), `a cell for ${f}`);
  });
});
