// Small helpers shared by every drawing module. Nothing here touches the DOM
// at import time, so logic modules that import this file still load in Node.

// Element factory. Everything goes in through properties (textContent, title,
// onclick, value, type …), so text from the document can never become markup.
export function h(tag, cls, props) {
  const el = document.createElement(tag);
  if (cls) el.className = cls;
  if (props) Object.assign(el, props);
  return el;
}

// Makes `nodes` the children of `parent`, in order. A node that stays keeps
// its place while the order of the nodes around it holds; one that the new
// order puts before a node it stood after is moved, and a moved node loses
// the focus and its scroll position. So a change that adds, removes or
// redraws nodes moves none of the others; a reordering moves some.
export function placeChildren(parent, nodes) {
  const want = new Set(nodes);
  for (const c of [...parent.childNodes]) if (!want.has(c)) c.remove();
  let cur = parent.firstChild;
  for (const n of nodes) {
    if (cur === n) cur = cur.nextSibling;
    else parent.insertBefore(n, cur);
  }
}

// Edits the text of `el` in place. `cb` receives the typed text, or `cur`
// when the field was left empty or Escape was pressed; the callback saves and
// redraws, which removes the field. The flag keeps a blur that follows Escape
// or Enter (or the field's removal by the redraw) from calling back twice.
export function inlineText(el, cur, cb) {
  const inp = h('input', 'ci left', { type: 'text', value: cur });
  let done = false;
  const finish = (val) => {
    if (done) return;
    done = true;
    cb(val);
    // The field's text was selected for typing over; the redraw takes the
    // field away, and the highlight would stay on whatever takes its place.
    globalThis.getSelection?.()?.removeAllRanges();
  };
  inp.onblur = () => finish(inp.value === '' ? cur : inp.value);
  inp.onkeydown = (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      inp.blur();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      finish(cur);
    }
  };
  // The element being edited usually opens this editor on click; a click
  // inside the field must not start a second one.
  inp.onclick = (e) => e.stopPropagation();
  el.textContent = '';
  el.appendChild(inp);
  inp.focus();
  inp.select();
}

const PRINTER_ICON =
  '<svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" ' +
  'stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">' +
  '<path d="M6 9V3h12v6"/><rect x="3" y="9" width="18" height="8" rx="1"/>' +
  '<rect x="7" y="14" width="10" height="7"/></svg>';

// The header's print button. Printing goes through the web view's own print
// dialog; the print style sheet decides what the page looks like on paper.
// `title` names it for screen readers (the icon says nothing to them);
// `tooltip` may add more, such as its shortcut.
export function makePrintBtn(title, tooltip = title) {
  const b = h('button', 'icon-btn print-btn', { title: tooltip, type: 'button' });
  b.setAttribute('aria-label', title);
  b.innerHTML = PRINTER_ICON; // constant markup of our own, no outside text
  b.onclick = () => window.print();
  return b;
}
