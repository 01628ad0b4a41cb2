// What the host found wrong with the storage at start, told once the page
// has drawn. The host hands the finding over with the page's items, and the
// storage door leaves it on window.__zorvantaStoreNotice at its first read:
// kind "restored" (the damaged store was moved aside and the newest good
// backup put in its place) or "lost" (moved aside, no good backup to
// restore, the program starts empty); after a restore the person asked for,
// "userRestored" (`backup` restored, taken at `taken`; `damaged` names the
// copy of the state it replaced) or "restoreFailed" (nothing was changed);
// and `backups`, why no backup could be taken at this start. (A store that
// cannot be written is no notice: the host does not start on it.)

import { ui } from '../core/state.js';
import { pick } from '../toolkit/i18n.js';

// The message for a notice in the page's language, or null for none.
export function storeNoticeText(notice, lang) {
  if (!notice || typeof notice !== 'object') return null;
  const store = storeText(notice, lang);
  const why = notice.backups ? String(notice.backups) : '';
  if (!why) return store;
  const backups = pick(
    `Při tomto spuštění se nepodařilo zálohovat rozpočet:\n${why}\n\nProgram pracuje jako obvykle, ale dokud se to nenapraví, není k dispozici žádná kopie, ke které by se dalo vrátit.`,
    `No backup of the budget could be taken at this start:\n${why}\n\nThe program works as usual, but until this is put right there is no copy to go back to.`,
    lang,
  );
  return store ? `${store}\n\n${backups}` : backups;
}

function storeText(notice, lang) {
  const where = String(notice.damaged ?? '');
  if (notice.kind === 'restored') {
    const from = String(notice.backup ?? '');
    const taken = notice.taken ? ` (${notice.taken})` : '';
    return pick(
      `Úložiště rozpočtu bylo poškozené. Bylo obnoveno ze zálohy ${from}${taken} spolu s pozdějšími změnami, které program ještě měl.\n\nPoškozený soubor byl uschován jako:\n${where}`,
      `The budget storage was damaged. It has been restored from the backup ${from}${taken}, with the later changes the program still had.\n\nThe damaged file was kept as:\n${where}`,
      lang,
    );
  }
  if (notice.kind === 'userRestored') {
    const taken = notice.taken ? ` (${notice.taken})` : '';
    return pick(
      `Záloha ${notice.backup}${taken} byla obnovena a program se na ní znovu spustil.\n\nStav před obnovením byl uložen jako záloha:\n${where}`,
      `The backup ${notice.backup}${taken} has been restored and the program started again on it.\n\nThe state before the restore was kept as a backup:\n${where}`,
      lang,
    );
  }
  if (notice.kind === 'restoreFailed') {
    return pick(
      `Zálohu ${notice.backup} se nepodařilo obnovit. Nic nebylo změněno.`,
      `The backup ${notice.backup} could not be restored. Nothing was changed.`,
      lang,
    );
  }
  if (notice.kind === 'lost') {
    return pick(
      `Úložiště rozpočtu bylo poškozené a nenašla se žádná použitelná záloha, proto program začíná prázdný.\n\nPoškozený soubor byl uschován jako:\n${where}`,
      `The budget storage was damaged and no usable backup was found, so the program starts empty.\n\nThe damaged file was kept as:\n${where}`,
      lang,
    );
  }
  return null;
}

// After the first painted frame, so the message box does not stand over an
// empty page.
// The host keeps what came of a restore until it hears the message was
// shown: a start ended before then tells it at the next one.
export function showStoreNotice() {
  const text = storeNoticeText(globalThis.__zorvantaStoreNotice, ui.lang);
  if (!text) return;
  requestAnimationFrame(() => setTimeout(() => {
    globalThis.alert?.(text);
    globalThis.hostBridge?.store?.noticeShown?.().catch(() => {});
  }, 50));
}
