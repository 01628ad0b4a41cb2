// A small reader of XML and of the SGML that older bank files are written
// in, enough for statements: elements with their children and text, the
// five named entities and numeric ones, CDATA; comments, processing
// instructions and the doctype are passed over. Namespaces are dropped from
// names ("ns:Ntry" is "Ntry"); attributes are kept by their local name.
//
// `sgml`: an element whose start tag is followed by text up to the next tag
// is a leaf that ends there, closing tag or not (how OFX 1.x writes its
// values); a closing tag closes the nearest open element of its name.
// Without it, a closing tag that does not close the open element, or an
// element still open at the end, is an error: `{ error: 'xml', at }`.

const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00A0' };

export function decodeEntities(s) {
  if (s.indexOf('&') < 0) return s;
  return s.replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (m, e) => {
    if (e[0] === '#') {
      const n = e[1] === 'x' || e[1] === 'X' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
      return Number.isFinite(n) && n > 0 && n <= 0x10FFFF ? String.fromCodePoint(n) : m;
    }
    return ENTITIES[e.toLowerCase()] ?? m;
  });
}

const local = (name) => {
  const i = name.indexOf(':');
  return i < 0 ? name : name.slice(i + 1);
};

function attrsOf(text) {
  const out = {};
  const re = /([^\s=/]+)\s*=\s*("([^"]*)"|'([^']*)')/g;
  let m;
  while ((m = re.exec(text))) out[local(m[1])] = decodeEntities(m[3] ?? m[4] ?? '');
  return out;
}

// { name, attrs, children, text } for every element; the root holds the
// top-level elements. Returns { root } or { error, at }.
export function parseMarkup(src, { sgml = false } = {}) {
  const root = { name: '#root', attrs: {}, children: [], text: '' };
  const stack = [root];
  const n = src.length;
  let i = 0;
  const top = () => stack[stack.length - 1];
  while (i < n) {
    const lt = src.indexOf('<', i);
    const textEnd = lt < 0 ? n : lt;
    if (textEnd > i) {
      const raw = src.slice(i, textEnd);
      const cur = top();
      if (sgml && cur.leafOpen) {
        cur.text += decodeEntities(raw).trim();
        cur.leafOpen = false;
        if (cur.text !== '') stack.pop();
      } else if (/\S/.test(raw)) {
        cur.text += decodeEntities(raw);
      }
    }
    if (lt < 0) break;
    if (src.startsWith('<!--', lt)) {
      const e = src.indexOf('-->', lt + 4);
      if (e < 0) return { error: 'xml', at: lt };
      i = e + 3;
      continue;
    }
    if (src.startsWith('<![CDATA[', lt)) {
      const e = src.indexOf(']]>', lt + 9);
      if (e < 0) return { error: 'xml', at: lt };
      top().text += src.slice(lt + 9, e);
      i = e + 3;
      continue;
    }
    if (src[lt + 1] === '?' || src[lt + 1] === '!') {
      const e = src.indexOf('>', lt);
      if (e < 0) return { error: 'xml', at: lt };
      i = e + 1;
      continue;
    }
    const gt = src.indexOf('>', lt);
    if (gt < 0) return { error: 'xml', at: lt };
    let tag = src.slice(lt + 1, gt);
    i = gt + 1;
    if (sgml && top().leafOpen) {
      // An element with nothing before the next tag: an aggregate after all.
      top().leafOpen = false;
    }
    if (tag[0] === '/') {
      const name = local(tag.slice(1).trim());
      let at = stack.length - 1;
      if (sgml) {
        while (at > 0 && stack[at].name !== name) at--;
        if (at === 0) continue; // the closing tag of a leaf that already ended
      } else if (stack[at].name !== name || at === 0) {
        return { error: 'xml', at: lt };
      }
      stack.length = at;
      continue;
    }
    const selfClosing = tag.endsWith('/');
    if (selfClosing) tag = tag.slice(0, -1);
    const sp = tag.search(/\s/);
    const name = local(sp < 0 ? tag : tag.slice(0, sp));
    if (!name) return { error: 'xml', at: lt };
    const el = { name, attrs: sp < 0 ? {} : attrsOf(tag.slice(sp)), children: [], text: '' };
    top().children.push(el);
    if (selfClosing) continue;
    if (sgml) el.leafOpen = true;
    stack.push(el);
  }
  if (!sgml && stack.length > 1) return { error: 'xml', at: n };
  // An SGML file still open at its end was cut: what closes last (the
  // whole file's element) tells.
  if (sgml) {
    for (const el of stack) delete el.leafOpen;
    root.open = stack.slice(1).map((e) => e.name);
  }
  return { root };
}

// The first child of that name, along a path of names: child(el, 'A', 'B').
export function child(el, ...names) {
  let cur = el;
  for (const name of names) {
    if (!cur) return null;
    cur = cur.children.find((c) => c.name === name) || null;
  }
  return cur;
}

export function children(el, name) {
  return el ? el.children.filter((c) => c.name === name) : [];
}

export function textOf(el, ...names) {
  const e = names.length ? child(el, ...names) : el;
  return e ? e.text.trim() : '';
}

// Every element of that name below el, in document order.
export function descendants(el, name, out = []) {
  if (!el) return out;
  for (const c of el.children) {
    if (c.name === name) out.push(c);
    descendants(c, name, out);
  }
  return out;
}
