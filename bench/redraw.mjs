// render() and the dashboard's calculations timed inside the real engine,
// through the test build and the end-to-end harness: the page's own modules
// are imported into the running page, so the timed code is exactly what a
// click redraws.
import path from 'node:path';
import { startApp, seedStorage, inPage } from '../tests/e2e/harness.js';
import { largeProfileEntries } from './large-doc.mjs';
import { summary } from './stats.mjs';
import { VARIANTS } from './variants.mjs';

// Runs in the page. performance.now() is coarse in WebKit, so calls are timed
// in batches long enough for the timer (about 20 ms each) and each batch gives
// one per-call figure; the median is taken over the batches.
async function inEngine(batches, families) {
  const { render } = await import('/shell/render.js');
  const { ui, today } = await import('/core/state.js');
  const { calcBil, moSaldo, calcYear } = await import('/core/calc.js');
  const content = document.getElementById('content');

  let resolution = Infinity;
  for (let i = 0; i < 200; i++) {
    const a = performance.now();
    let b = a;
    while (b === a) b = performance.now();
    resolution = Math.min(resolution, b - a);
  }

  const time = (fn) => {
    for (let i = 0; i < 5; i++) fn();
    let per = 1;
    for (;;) {
      const a = performance.now();
      for (let i = 0; i < per; i++) fn();
      if (performance.now() - a >= 20 || per >= 4096) break;
      per *= 2;
    }
    const xs = [];
    for (let b = 0; b < batches; b++) {
      const a = performance.now();
      for (let i = 0; i < per; i++) fn();
      xs.push((performance.now() - a) / per);
    }
    return { xs, per };
  };
  // Style and layout are what the user waits for too; forcing them inside
  // the timed call shows the whole cost of a redraw short of painting.
  const withLayout = (fn) => () => { fn(); void document.body.offsetHeight; };

  const out = { resolution, cases: {}, elements: {}, viewport: `${innerWidth}x${innerHeight}` };
  const saved = { view: ui.view, viewMo: ui.viewMo };
  ui.view = 'dash';
  out.cases['dashboard render()'] = time(render);
  out.elements.dashboard = content.getElementsByTagName('*').length;
  out.cases['dashboard render() + layout'] = time(withLayout(render));

  ui.view = 'month';
  ui.viewMo = ui.NM;
  render();
  if (content.querySelector('*') && ui.view === 'month') {
    out.cases['month view render()'] = time(render);
    out.elements.month = content.getElementsByTagName('*').length;
    out.cases['month view render() + layout'] = time(withLayout(render));
  } else {
    out.month = 'not drawn';
  }
  ui.view = saved.view;
  ui.viewMo = saved.viewMo;
  render();

  // What the user waits for after a click: from render() until the frame
  // that shows the result has been painted (two animation frames later).
  // Frames come on the display's clock, so these figures step with it.
  const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const painted = async (n) => {
    for (let i = 0; i < 3; i++) { render(); await frame(); }
    const xs = [];
    for (let i = 0; i < n; i++) {
      const a = performance.now();
      render();
      await frame();
      xs.push(performance.now() - a);
    }
    return { xs, per: 1 };
  };
  out.cases['dashboard render() to painted frame'] = await painted(batches);

  // The cost of a change as the user meets it: a document edit (a note on a
  // recurring item, alternating so the document keeps its size), then
  // commit() (save the whole document, redraw), then style, layout and paint
  // until the frame that shows it. Beside it: save() alone, and a one-pixel
  // change of nothing but style, which is what any frame costs at this size.
  const { commit, save, setRecNote } = await import('/core/data.js');
  const item = (ui.data.rec.ven[0] || ui.data.rec.dovnitr[0]);
  const change = async (n) => {
    const xs = [];
    for (let i = 0; i < n + 3; i++) {
      const a = performance.now();
      setRecNote(ui.data, ui.NM, item.id, i % 2 ? 'bench' : '');
      commit();
      await frame();
      if (i >= 3) xs.push(performance.now() - a);
    }
    return { xs, per: 1 };
  };
  const pixel = async (n) => {
    const el = document.querySelector('#content > *') || document.body;
    const xs = [];
    for (let i = 0; i < n + 3; i++) {
      const a = performance.now();
      el.style.marginLeft = i % 2 ? '1px' : '';
      await frame();
      if (i >= 3) xs.push(performance.now() - a);
    }
    el.style.marginLeft = '';
    return { xs, per: 1 };
  };
  const savedNote = structuredClone(ui.data.recNotes || {});
  if (item) {
    out.cases['save() of the whole document'] = time(() => save());
    ui.view = 'dash';
    out.cases['dashboard: edit + commit() to painted frame'] = await change(batches);
    out.cases['dashboard: one-pixel style change to painted frame'] = await pixel(batches);
    if (out.elements.month) {
      ui.view = 'month';
      ui.viewMo = ui.NM;
      render();
      out.cases['month view: edit + commit() to painted frame'] = await change(batches);
      out.cases['month view render() to painted frame'] = await painted(batches);
      out.cases['month view: one-pixel style change to painted frame'] = await pixel(batches);
      ui.view = saved.view;
      ui.viewMo = saved.viewMo;
    }
    ui.data.recNotes = savedNote;
    commit();
  }

  // What a frame paints: the one-pixel change again with one family of
  // properties taken away by a style sheet over the page's own.
  // Measured once the long lists have drawn their rest, and the page as it
  // is measured first and last, which shows a drift over the minute.
  ui.view = 'dash';
  render();
  for (let i = 0; i < 20; i++) await frame();
  out.families = {};
  for (const [name, css] of [...families, ['nothing, again at the end', '']]) {
    const st = document.createElement('style');
    st.textContent = css;
    document.head.appendChild(st);
    await frame();
    out.families[name] = await pixel(2 * batches);
    st.remove();
  }

  out.cases['calcBil() + 12 × moSaldo()'] = time(() => {
    let s = calcBil(ui.data, today()).bilance;
    for (let m = 0; m < 12; m++) s += moSaldo(ui.data, m);
    return s;
  });
  out.cases['calcYear() (the same in one pass)'] = time(() => {
    const y = calcYear(ui.data, today());
    let s = y.bil.bilance;
    for (let m = 0; m < 12; m++) s += y.saldos[m];
    return s;
  });
  return out;
}

export async function benchEngine(year, { batches = 15 } = {}) {
  const build = process.env.ZORVANTA_BUILD_DIR;
  const binary = build ? path.join(build, 'host', 'zorvanta-test') : undefined;
  const result = { cases: {}, notes: [], families: {} };
  const docs = [
    ['example', { activeProfile: 'template' }],
    ['large', largeProfileEntries(year)],
  ];
  for (const [name, entries] of docs) {
    const app = await startApp(binary ? { binary } : {});
    try {
      await seedStorage(app, entries);
      // The large year's cases run longer than the harness's usual limit.
      await app.driver.manage().setTimeouts({ script: 300000 });
      const families = [['nothing (the page as it is)', ''],
        ...Object.entries(VARIANTS).filter(([, v]) => v.css).map(([n, v]) => [n, v.css])];
      const r = await inPage(app, inEngine, batches, families);
      for (const [f, { xs }] of Object.entries(r.families)) result.families[`${name}: ${f}`] = summary(xs);
      for (const [c, { xs, per }] of Object.entries(r.cases)) {
        result.cases[`${name}: ${c}`] = summary(xs);
        result.cases[`${name}: ${c}`].per = per;
      }
      result.notes.push(`${name}: ${r.elements.dashboard} elements in the dashboard (window ${r.viewport})` +
        (r.elements.month ? `, ${r.elements.month} in the month view` : `; month view ${r.month}`) +
        `; timer resolution ${r.resolution.toFixed(3)} ms.`);
    } finally {
      await app.quit();
    }
  }
  result.notes.push(`Median over ${batches} batches; each batch times as many calls as fill about 20 ms, ` +
    'so a figure is a per-call mean within its batch.');
  return result;
}
