// The profile popover and the dialogs that create, edit and delete profiles.
//
// The popover floats above the page as a layer (toolkit/layers.js): a click
// beside its box or Escape closes it, as does every entry that leads on.

import { ui, redraw } from '../core/state.js';
import { getProfiles, getActiveProfile, findProfile, hasPassword } from '../core/profiles-core.js';
import {
  profilePasswordTest, createProfile, editProfile, removeProfile,
} from '../core/profile-ops.js';
import { h } from '../toolkit/utils.js';
import { t, pick } from '../toolkit/i18n.js';
import {
  trySwitch, passwordForm, submitOnEnter, withBusyPointer,
} from './modals-auth.js';
import { openModal, closeModal } from './modals-core.js';
import { pushLayer, closeLayer, LEVEL } from '../toolkit/layers.js';
import { openProfileSettingsPanel } from '../settings/profile-settings-panel.js';

// --- texts of the outcomes ------------------------------------------------------

export function profileErrorText(code, lang) {
  switch (code) {
    case 'empty': return pick('Zadejte název profilu.', 'Enter a profile name.', lang);
    case 'taken': return pick('Profil s tímto názvem už existuje.', 'A profile with this name already exists.', lang);
    case 'records': return pick(
      'Pod tímto názvem jsou uložena data dříve smazaného profilu. Zvolte jiný název.',
      'Data of a deleted profile are still stored under this name. Choose another name.',
      lang,
    );
    case 'gone': return pick('Profil už neexistuje.', 'The profile no longer exists.', lang);
    case 'crypto': return pick('Heslo se nepodařilo zpracovat.', 'The password could not be processed.', lang);
    default: return pick('Změnu se nepodařilo uložit.', 'The change could not be saved.', lang);
  }
}

// The rows of the popover: one per profile in list order.
export function popoverRows(list, active) {
  return list.filter((p) => p && typeof p.name === 'string').map((p) => ({
    name: p.name,
    locked: hasPassword(p),
    active: p.name === active,
  }));
}

// --- the popover -------------------------------------------------------------------

// Future panels that the popover replaces; removing their element takes them
// off the layer stack.
const OTHER_PANELS = '.prof-settings-overlay, .adv-settings-overlay, #adv-settings-overlay, #prof-settings-overlay';

let popover = null; // its layer

export function closeProfilePopover() {
  if (popover && popover.open) closeLayer(popover);
  popover = null;
}

export function openProfileModal() {
  closeProfilePopover();
  document.querySelectorAll(OTHER_PANELS).forEach((o) => o.remove());

  const btn = document.getElementById('profile-btn');
  const left = btn ? Math.round(btn.getBoundingClientRect().left) : 12;
  document.documentElement.style.setProperty('--prof-box-left', left + 'px');

  const overlay = h('div', 'prof-overlay', { id: 'prof-overlay' });
  const box = h('div', 'prof-box', { role: 'dialog' });
  overlay.append(box);

  box.append(h('div', 'prof-title', { textContent: t('profiles') }));
  const listEl = h('div', 'prof-list');
  const active = getActiveProfile();
  for (const r of popoverRows(getProfiles(), active)) {
    const item = h('div', r.active ? 'prof-item active' : 'prof-item');
    const nameBtn = h('button', 'prof-name', {
      type: 'button',
      textContent: r.name,
      // The active profile offers no switch to itself: a locked one is
      // reached again through another profile and back.
      onclick: () => {
        if (r.active) return;
        closeProfilePopover();
        trySwitch(r.name);
      },
    });
    // The lock mark stays text (it is what the name reads as), drawn as an
    // icon so it shows without an emoji font.
    if (r.locked) nameBtn.append(' ', h('span', 'prof-lock', { textContent: t('locked') }));
    const edit = h('button', 'prof-edit', {
      type: 'button',
      textContent: '✎',
      title: t('editProf'),
      onclick: () => {
        closeProfilePopover();
        const p = findProfile(r.name);
        if (p) openProfileEditModal(p);
      },
    });
    // Said with the profile it edits; the pencil alone means nothing read out.
    edit.setAttribute('aria-label', `${t('editProf')}: ${r.name}`);
    item.append(
      nameBtn,
      h('span', 'prof-active-badge', { textContent: r.active ? t('active') : '' }),
      edit,
    );
    listEl.append(item);
  }
  box.append(listEl, h('div', 'prof-sep'));
  box.append(h('button', 'prof-add', {
    type: 'button',
    textContent: t('profSettings'),
    onclick: () => {
      closeProfilePopover();
      openProfileSettingsPanel();
    },
  }));
  box.append(h('button', 'prof-add', {
    type: 'button',
    textContent: t('addProf'),
    onclick: () => {
      closeProfilePopover();
      openNewProfileModal();
    },
  }));

  document.body.append(overlay);
  // A click beside the box (on the transparent overlay) or Escape closes it.
  popover = pushLayer(overlay, {
    level: LEVEL.popover,
    box,
    closeOnOutsideClick: true,
    keepOpenOn: ['#profile-btn'],
    initialFocus: () => box.querySelector('button'),
    onClose: () => overlay.remove(),
  });
}

// --- new profile ---------------------------------------------------------------------

export function openNewProfileModal() {
  openModal(t('newProf'), '', (body) => {
    const name = h('input', null, { type: 'text', autocomplete: 'off' });
    const pwd = h('input', null, { type: 'password', autocomplete: 'off' });
    const clone = h('select');
    clone.append(h('option', null, { value: '', textContent: pick('— bez klonování —', '— no clone —') }));
    for (const p of getProfiles()) {
      if (p && typeof p.name === 'string') clone.append(h('option', null, { value: p.name, textContent: p.name }));
    }
    const row = (label, ctl) => {
      const r = h('div', 'form-row');
      r.append(h('label', null, { textContent: label }), ctl);
      return r;
    };
    const msg = h('div', 'auth-msg', { role: 'alert' });
    const save = h('button', 'btn-ok', { type: 'button', textContent: t('save') });
    const cancel = h('button', 'btn-cc', { type: 'button', textContent: t('cancel'), onclick: closeModal });
    const actions = h('div', 'modal-actions');
    actions.append(cancel, save);
    body.append(
      row(t('profName'), name), row(t('pwd'), pwd),
      row(pick('Klonovat nastavení z', 'Clone settings from'), clone), msg, actions,
    );

    let busy = false;
    save.onclick = async () => {
      if (busy) return;
      busy = true;
      save.disabled = true;
      let res;
      try {
        res = await withBusyPointer(() => createProfile(name.value, pwd.value, clone.value));
      } catch {
        res = { error: 'crypto' };
      } finally {
        busy = false;
        save.disabled = false;
      }
      // An empty or used name keeps the dialog open, with the reason.
      if (res.error) {
        msg.textContent = profileErrorText(res.error, ui.lang);
        name.focus();
        return;
      }
      pwd.value = '';
      closeModal();
      // A protected new profile asks for its password at once.
      trySwitch(res.name);
    };
    submitOnEnter(name, save);
    submitOnEnter(pwd, save);
  });
}

// --- edit and delete ----------------------------------------------------------------

export function openProfileEditModal(profile) {
  const list = getProfiles();
  const active = getActiveProfile();
  const oldName = profile.name;
  const locked = hasPassword(profile);
  const fields = [{ key: 'name', label: t('profName'), value: oldName }];
  if (locked) fields.push({ key: 'cur', label: t('curPwd'), type: 'password' });
  fields.push({ key: 'pwd', label: t(locked ? 'newPwd' : 'pwd'), type: 'password' });
  const canDelete = list.length > 1 && oldName !== active;

  passwordForm(t('editProf'), '', fields, async (vals) => {
    const res = await withBusyPointer(async () => {
      if (locked && !(await profilePasswordTest(oldName, vals.cur))) return { error: 'wrong' };
      try {
        return await editProfile(oldName, vals.name, vals.pwd);
      } catch {
        return { error: 'crypto' };
      }
    });
    if (res.error === 'wrong') alert(t('wrongPwd'));
    else if (res.error) alert(profileErrorText(res.error, ui.lang));
    redraw();
  }, canDelete ? () => deleteProfileFlow(profile) : undefined);
}

function deleteProfileFlow(profile) {
  const name = profile.name;
  if (!hasPassword(profile)) {
    removeProfile(name);
    redraw();
    return;
  }
  passwordForm(t('confirmDelProf'), name, [
    { key: 'pwd', label: pick('Heslo', 'Password'), type: 'password' },
  ], async (vals) => {
    const pass = await withBusyPointer(() => profilePasswordTest(name, vals.pwd));
    if (!pass) {
      alert(t('wrongPwd'));
      return;
    }
    removeProfile(name);
    redraw();
  });
}
