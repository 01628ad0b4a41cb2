// render() and the dashboard's calculations timed inside the real engine,
// through the test build and the end-to-end harness: the page's own modules
// are imported into the running page, so the timed code is exactly what a
// click redraws.
import path from 'node:path';
import { startApp, seedStorage, inPage } from '../tests/e2e/harness.js';
import { largeProfileEntries } from './large-doc.mjs';
import { summary } from './stats.mjs';

// Runs in the page. performance.now() is coarse in WebKit, so calls are timed
// in batches long enough for the timer (about 20 ms each) and each batch gives
// one per-call figure; the median is taken over the batches.
async function inEngine(batches) {
  const { render } = await import('/frame/render.js');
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

  const out = { resolution, cases: {}, elements: {} };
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
  const result = { cases: {}, notes: [] };
  const docs = [
    ['example', { activeProfile: 'template' }],
    ['large', largeProfileEntries(year)],
  ];
  for (const [name, entries] of docs) {
    const app = await startApp(binary ? { binary } : {});
    try {
      await seedStorage(app, entries);
      const r = await inPage(app, inEngine, batches);
      for (const [c, { xs, per }] of Object.entries(r.cases)) {
        result.cases[`${name}: ${c}`] = summary(xs);
        result.cases[`${name}: ${c}`].per = per;
      }
      result.notes.push(`${name}: ${r.elements.dashboard} elements in the dashboard` +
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
