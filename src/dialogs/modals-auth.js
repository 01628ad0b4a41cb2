// Access to protected profiles: the start-up prompt and switching.
//
// A protected active profile stays locked until its password is entered in
// the start-up prompt; render draws nothing and nothing of it is written while
// it is locked. Dismissing the prompt leaves the header's fixed elements, from
// which the profile popover can switch to another profile.

import { redraw } from '../core/state.js';
import {
  getProfiles, findProfile, hasPassword, getActiveProfile, setActiveProfile,
  isUnlocked, setUnlocked,
} from '../core/profiles-core.js';
import { profilePasswordTest } from '../core/profile-ops.js';
import { applyProfile } from '../settings/apply-profile.js';
import { openModal, closeModal, buildFormModal } from './modals-core.js';
import { h } from '../toolkit/utils.js';
import { t, pick } from '../toolkit/i18n.js';

export { isUnlocked };

// The typed text must not outlive its test: the dialog box keeps its content
// while hidden.
export function wipePasswordFields(root = document.getElementById('modal-box')) {
  if (!root) return;
  for (const inp of root.querySelectorAll('input[type="password"]')) inp.value = '';
}

// Escape, the backdrop and Cancel close a dialog without a callback; a
// password typed into it goes as well. Registered after the dialog
// framework's own handlers, so these run once the dialog is closed.
if (typeof window !== 'undefined') {
  window.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') wipePasswordFields();
  }, true);
  document.addEventListener('click', (e) => {
    const target = e.target instanceof Element ? e.target : null;
    const modal = document.getElementById('modal');
    if (!target || !target.closest('#modal-bg, #modal-box .btn-cc')) return;
    // The start-up prompt ignores its backdrop and keeps what was typed.
    if (modal && modal.style.display === 'none') wipePasswordFields();
  });
}

// Enter in a password field presses the dialog's Save (or OK) button.
export function submitOnEnter(input, button) {
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      button.click();
    }
  });
}

// A form dialog built by the framework: Enter in its password fields saves.
function enterSavesForm() {
  const box = document.getElementById('modal-box');
  const save = box && box.querySelector('.modal-actions .btn-ok');
  if (!save) return;
  for (const inp of box.querySelectorAll('input[type="password"]')) submitOnEnter(inp, save);
}

// A password field as form dialogs take it: Enter saves, and what was typed
// is wiped once Save has read it.
export function passwordForm(title, subtitle, fields, onSave, onDel) {
  buildFormModal(title, subtitle, fields, (vals) => {
    wipePasswordFields();
    onSave(vals);
  }, onDel);
  enterSavesForm();
}

// The hashing takes a moment; the pointer says so.
export async function withBusyPointer(work) {
  document.body.classList.add('busy');
  try {
    return await work();
  } finally {
    document.body.classList.remove('busy');
  }
}

export function checkStartupAuth(onSuccess) {
  const name = getActiveProfile();
  const p = findProfile(name);
  if (!p || !hasPassword(p)) {
    setUnlocked(true);
    onSuccess();
    return;
  }
  setUnlocked(false);
  openStartupPrompt(name, onSuccess);
}

function openStartupPrompt(name, onSuccess) {
  openModal(t('enterPwd') + ' ' + name, '', (body) => {
    // A stray click beside the prompt must not dismiss it; Escape still does.
    document.getElementById('modal-bg').onclick = null;
    const input = h('input', null, { type: 'password', autocomplete: 'off' });
    const row = h('div', 'form-row');
    row.append(h('label', null, { textContent: pick('Heslo', 'Password') }), input);
    const msg = h('div', 'auth-msg', { role: 'alert' });
    const ok = h('button', 'btn-ok', { type: 'button', textContent: 'OK' });
    const actions = h('div', 'modal-actions');
    actions.append(ok);
    body.append(row, msg, actions);

    let testing = false;
    ok.onclick = async () => {
      if (testing) return;
      testing = true;
      ok.disabled = true;
      const typed = input.value;
      input.value = '';
      let pass = false;
      try {
        pass = await withBusyPointer(() => profilePasswordTest(name, typed));
      } finally {
        testing = false;
        ok.disabled = false;
      }
      // The prompt may have been dismissed while the test ran; only the
      // profile it asked for is unlocked, and only if it is still active.
      if (pass && getActiveProfile() === name && !isUnlocked()) {
        closeModal();
        setUnlocked(true);
        onSuccess();
      } else if (!pass) {
        msg.textContent = t('wrongPwd');
        input.focus();
      }
    };
    submitOnEnter(input, ok);
  });
}

// The switch itself: the profile's settings, look and document of the shown
// year; the year, view, month and sort stay as they were.
function switchTo(name) {
  if (!setActiveProfile(name)) return; // storage refused; the user was told
  applyProfile();
  setUnlocked(true);
  redraw();
}

export function trySwitch(name) {
  const p = findProfile(name, getProfiles());
  if (!p) return;
  if (!hasPassword(p)) {
    switchTo(name);
    return;
  }
  passwordForm(t('enterPwd') + ' ' + name, '', [
    { key: 'pwd', label: name, type: 'password' },
  ], async (vals) => {
    const pass = await withBusyPointer(() => profilePasswordTest(name, vals.pwd));
    if (pass) switchTo(name);
    else alert(t('wrongPwd'));
  });
}
