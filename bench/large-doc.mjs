// Builds the large budget year used by the benchmarks: far more rows than a
// real household keeps, with every per-month map in use, so that the cost of
// drawing and of the calculations grows where it would in real use.
// Deterministic: the same seed always gives the same document, so figures of
// different runs and machines describe the same work.
//
//   node bench/large-doc.mjs [year] > large.json

export const LARGE_PROFILE = 'large';

// mulberry32: small, fast and good enough to spread amounts and days.
export function prng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const WORDS = ['nájem', 'jídlo', 'telefon', 'pojistka', 'sport', 'kino', 'knihy',
  'dárek', 'oprava', 'servis', 'léky', 'výlet', 'energie', 'voda', 'škola',
  'kroužek', 'předplatné', 'internet', 'taxi', 'vlak', 'benzín', 'parkování',
  'zahrada', 'nábytek', 'oblečení', 'boty', 'kadeřník', 'dovolená', 'faktura',
  'bonus', 'mzda', 'úroky', 'dividenda', 'prodej', 'vratka'];
const CATS = ['', '10', '20', '30', '40'];

export const LARGE_COUNTS = { rec: 500, incomes: 100, ot: 3000, liquid: 30, fixed: 30 };

// scale multiplies every count (16: the "16 × large" year of the goals).
export function largeDoc(year, seed = 20261220, scale = 1) {
  const rnd = prng(seed);
  const COUNTS = Object.fromEntries(Object.entries(LARGE_COUNTS).map(([k, v]) => [k, v * scale]));
  const int = (lo, hi) => lo + Math.floor(rnd() * (hi - lo + 1));
  const pick = (arr) => arr[Math.floor(rnd() * arr.length)];
  const name = () => `${pick(WORDS)} ${pick(WORDS)} ${int(1, 999)}`;
  let n = 0;
  const id = (p) => `${p}${++n}`;

  const recItem = () => {
    const it = { id: id('r'), name: name(), amount: int(1, 400) * 50, day: int(1, 31) };
    const mode = rnd();
    if (mode < 0.6) { it.from = 0; it.to = 11; }
    else if (mode < 0.8) { it.from = int(0, 11); if (rnd() < 0.5) it.to = int(it.from, 11); }
    else {
      const months = [];
      for (let m = 0; m < 12; m++) if (rnd() < 0.5) months.push(m);
      it.months = months;
    }
    const c = pick(CATS);
    if (c) it.cat = c;
    if (rnd() < 0.3) it.note = `poznámka ${int(1, 9999)}`;
    return it;
  };
  const dovnitr = [];
  const ven = [];
  for (let i = 0; i < COUNTS.rec; i++) {
    (i < COUNTS.incomes ? dovnitr : ven).push(recItem());
  }
  const allRec = dovnitr.concat(ven);

  const tekute = [];
  for (let i = 0; i < COUNTS.liquid; i++) {
    const v = [];
    for (let m = 0; m < 12; m++) v.push(rnd() < 0.25 ? null : int(0, 200000));
    tekute.push({ id: id('t'), name: `účet ${i + 1}`, v, note: rnd() < 0.5 ? `banka ${i}` : '' });
  }

  const pevne = [];
  for (let i = 0; i < COUNTS.fixed; i++) {
    const v = [];
    const vday = {};
    for (let m = 0; m < 12; m++) {
      const has = rnd() < 0.6;
      v.push(has ? int(1000, 3000000) : 0);
      if (has && rnd() < 0.7) vday[String(m)] = int(1, 28);
    }
    pevne.push({
      id: id('f'), name: `majetek ${i + 1}`,
      kind: rnd() < 0.3 ? 'liability' : 'asset',
      inNetAssets: rnd() < 0.8,
      v, vday, note: rnd() < 0.5 ? `pozn. ${i}` : '',
      linkedRecId: rnd() < 0.5 ? pick(allRec).id : null,
    });
  }

  const ot = {};
  for (let m = 0; m < 12; m++) ot[String(m)] = [];
  for (let i = 0; i < COUNTS.ot; i++) {
    const m = int(0, 11);
    const it = { id: id('o'), name: name(), amount: int(1, 2000) * 10, day: int(1, 31),
      type: rnd() < 0.2 ? 'dovnitr' : 'ven', note: rnd() < 0.4 ? `účtenka ${int(1, 999)}` : '' };
    const c = pick(CATS);
    if (c) it.cat = c;
    ot[String(m)].push(it);
  }

  // Every month carries notes, skips and overrides for a good share of the
  // items, including a few ids that no longer exist (stale entries stay).
  const recNotes = {};
  const recSkip = {};
  const recOverrides = {};
  for (let m = 0; m < 12; m++) {
    const k = String(m);
    recNotes[k] = {};
    recSkip[k] = [];
    recOverrides[k] = {};
    for (const it of allRec) {
      const r = rnd();
      if (r < 0.10) recNotes[k][it.id] = `zaplaceno ${int(1, 31)}.`;
      else if (r < 0.15) recSkip[k].push(it.id);
      else if (r < 0.25) recOverrides[k][it.id] = { name: it.name, amount: int(0, 400) * 50, day: int(1, 31) };
    }
    recSkip[k].push('gone' + m);
    recNotes[k]['gone' + m] = 'stará poznámka';
  }

  return { year, pevne, tekute, rec: { dovnitr, ven }, ot, recNotes, recSkip, recOverrides };
}

// Storage entries of a data folder whose only profile holds `doc`
// (by default the large year).
export function largeProfileEntries(year, doc = largeDoc(year)) {
  return {
    profiles: JSON.stringify([{ name: LARGE_PROFILE, pwd: '' }]),
    activeProfile: LARGE_PROFILE,
    [`bgt4_${LARGE_PROFILE}_${year}`]: JSON.stringify(doc),
  };
}

// The large year with `count` more one-time items in month `mi`: the month
// of 10 000 items of the goals.
export function bigMonthDoc(year, mi, count = 10000, seed = 20261221) {
  const d = largeDoc(year);
  const rnd = prng(seed);
  const int = (lo, hi) => lo + Math.floor(rnd() * (hi - lo + 1));
  const list = d.ot[String(mi)];
  while (list.length < count) {
    const i = list.length;
    list.push({ id: `m${i}`, name: `${WORDS[int(0, WORDS.length - 1)]} ${i}`, amount: int(1, 2000) * 10,
      day: int(1, 28), type: rnd() < 0.2 ? 'dovnitr' : 'ven', note: rnd() < 0.3 ? `účtenka ${i}` : '',
      ...(rnd() < 0.5 ? { cat: CATS[int(1, 4)] } : {}) });
  }
  return d;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const year = Number(process.argv[2]) || new Date().getFullYear();
  process.stdout.write(JSON.stringify(largeDoc(year)) + '\n');
}
