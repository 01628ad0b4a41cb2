// The user manual, in both languages: thirteen sections, each a heading and one
// paragraph. A paragraph is a list of runs: a plain string, { b: text } for a
// bold run, or BR for a line break. Kept as data rather than markup so the
// drawing never parses HTML, and a test can check both languages agree.

import { SHORTCUT_KEYS as K } from '../toolkit/shortcuts.js';
import { pick } from '../toolkit/i18n.js';

export const BR = Object.freeze({ br: true });

const sec = (title, ...body) => Object.freeze({ title, body: Object.freeze(body) });

export const MANUAL_CS = Object.freeze([
  sec('Profily',
    'Každý profil má vlastní data a nastavení (jazyk, téma, písmo, měna). Přepínáš je tlačítkem s ikonou postavy vlevo nahoře, vedle loga. Profil lze chránit heslem.'),
  sec('Pevné účty',
    'Aktiva a závazky (nemovitosti, investice, hypotéka…). Hodnotu zadáváš kliknutím na buňku. Každý pevný účet lze propojit s opakující se položkou — aplikace pak automaticky upraví zobrazený stav podle toho, zda platba v daném měsíci už proběhla.'),
  sec('Tekuté účty',
    'Bankovní účty a hotovost. Tvoří základ bilance \u201EStav k dnešku".'),
  sec('Opakující se položky',
    'Pravidelné příjmy a výdaje (mzda, nájem, předplatné…). Zadáváš jednou, platí pro zvolený rozsah nebo vybrané měsíce. Konkrétní měsíc lze přepsat (Upravit → Pouze tento měsíc) nebo přeskočit (Smazat → Pouze tento měsíc).'),
  sec('Jednorázové položky',
    'Přidávají se v měsíčním pohledu. Existující jednorázovou položku lze konvertovat na pravidelnou tlačítkem → Pravidelná v editačním formuláři.'),
  sec('Nová platba',
    'Tlačítko uprostřed hlavičky. Umožňuje rychle přidat jednorázovou i pravidelnou platbu odkudkoli — bez nutnosti přejít do konkrétního měsíce.'),
  sec('Bilance',
    { b: 'Stav k dnešku' }, ' — součet tekutých účtů.', BR,
    { b: 'Do konce roku' }, ' — projekce k 31. 12. včetně všech budoucích opakujících se položek.', BR,
    { b: 'Celkový majetek' }, ' — tekuté + pevná aktiva − závazky.'),
  sec('Roky',
    'Tlačítko Roky v hlavičce (vedle Ročního přehledu) ukáže všechny uložené roky profilu vedle sebe, od nejstaršího: příjmy, výdaje a roční bilanci, tekuté prostředky a majetek k 31. 12. (letošní a budoucí roky podle plánu). Pod tabulkou je graf majetku na konci roků, graf ročních bilancí a výdaje ' +
    'podle kategorií se změnou proti předchozímu roku. Když má rok převzaté výpisy z účtu, ukáže sloupec Skutečné saldo součet jejich pohybů; jsou-li jen za některé měsíce, stojí za částkou jejich počet, např. (3 měsíce). Kliknutí na řádek nebo Enter na roku otevře jeho roční přehled.'),
  sec('Import / Export / Tisk',
    'Export generuje CSV pro rok nebo měsíc. Import načte stejně strukturované CSV. Převod z roku přenese opakující se položky a zůstatky z předchozího roku. Tisk skryje editační prvky a zobrazí čistý přehled.'),
  sec('Importovat výpis',
    'Tlačítko Importovat výpis v měsíčním pohledu (v ročním přehledu také Import → Výpis z účtu) načte výpis z banky: GPC (ABO, textový formát českých a slovenských bank), camt.053 (XML podle ISO 20022), OFX (formát bankovnictví a finančních programů) nebo CSV export banky; sloupce CSV, které program ' +
    'nepozná, vybereš jednou a pro soubory se stejnou hlavičkou si je zapamatuje. Než se cokoli změní, ukáže pohyby s navrženým spárováním na plánované položky, které můžeš změnit; Převzít je jedna změna, kterou lze vrátit, a pohyb převzatý už dříve se nepočítá dvakrát.', BR,
    'Plánované řádky měsíce pak nesou stav: ', { b: 'zaplaceno' }, ' — položku zaplatil pohyb (datum, částka a rozdíl proti plánu); ', { b: 'po splatnosti' }, ' — její den minul a nic ji nezaplatilo; ', { b: 'čeká' }, ' — její den ještě nenastal.', BR,
    'Pohyby, které neplatí žádnou položku, jsou pod měsícem jako neplánované: Vytvořit položku z nich udělá jednorázovou položku (název, částka, den a směr z pohybu, u výdaje vybereš kategorii). Konečný zůstatek výpisu se zapíše jako zůstatek tekutého účtu jen tehdy, když účet v náhledu vybereš.'),
  sec('Nastavení',
    'Nastavení profilu (ikona postavy → Nastavení profilu): jazyk, velikost písma, téma, font, měna.', BR,
    'Pokročilé nastavení: řazení, výchozí typ položky, sloupec Poznámka, symboly, hustota řádků, výchozí den platby, způsob zobrazení celkového majetku, kategorie.'),
  // The key names come from the shortcut table, so the manual cannot drift from it.
  sec('Klávesnice',
    { b: K.newPayment }, ' nová platba, ', { b: K.print }, ' tisk, ', { b: K.export }, ' export, ', { b: K.import }, ' import, ', { b: K.search }, ' hledání v měsíci.', BR,
    { b: `${K.prev} / ${K.next}` }, ' předchozí a další rok (v měsíčním pohledu měsíc); ', { b: K.back }, ' zpět na roční přehled.', BR,
    { b: K.quit }, ' ukončí program a ', { b: K.close }, ' zavře okno (obojí jako zavírací tlačítko okna), ', { b: K.manual }, ' otevře tento návod.', BR,
    'Šipky přecházejí mezi dlaždicemi měsíců, Tab a Shift+Tab mezi ovládacími prvky, Enter a mezerník je stisknou, Enter v jednořádkovém poli dialogu jej uloží, Esc zavře dialog. Zkratky nepůsobí, když píšeš do pole nebo je otevřený dialog (kromě ', { b: K.quit }, ' a ', { b: K.close }, '). Na úzkém okně najdeš skrytá tlačítka hlavičky pod ⋯.'),
  sec('Zpět, zálohy a přenos',
    { b: K.undo }, ' vrátí poslední změnu zobrazeného roku (až 100 kroků, každý rok a profil zvlášť), ', { b: K.redo }, ' ji provede znovu; po smazání nabídne totéž tlačítko Zpět dole v okně. Po zavření programu už vrátit nelze.', BR,
    'Program si při každém spuštění a zavření zálohuje data do složky ~/.local/share/Zorvanta/backups (kopie posledního spuštění, posledního zavření a sedm denních kopií). Pokročilé nastavení → Zálohy je ukáže a Obnovit vybranou vrátí: současný stav se nejdřív uloží jako další záloha a stránka se načte znovu.', BR,
    'Exportovat vše uloží všechny profily, roky a nastavení do jednoho souboru zorvanta-RRRRMMDD.json; na jiném počítači jej načte Importovat vše (nahradit tamní data, nebo přidat jen chybějící profily; hesla profilů se přenesou). Když se program nespustí, postup obnovy ručně popisuje soubor README.'),
]);

export const MANUAL_EN = Object.freeze([
  sec('Profiles',
    'Each profile has its own data and settings (language, theme, font, currency). Switch them with the person icon button at the top left, next to the logo. Profiles can be password-protected.'),
  sec('Fixed accounts',
    'Assets and liabilities (real estate, investments, mortgage…). Click a cell to enter a value. Each fixed account can be linked to a recurring item — the app then auto-adjusts the displayed balance based on whether the payment has occurred yet.'),
  sec('Liquid accounts',
    'Bank accounts and cash. Form the basis of the "Status today" figure.'),
  sec('Recurring items',
    'Regular income and expenses (salary, rent, subscriptions…). Enter once, applies to a chosen range or selected months. Override a specific month (Edit → This month only) or skip it (Delete → This month only).'),
  sec('One-time items',
    'Added in the monthly view. An existing one-time item can be converted to recurring via the → Recurring button in the edit form.'),
  sec('New payment',
    'Button in the centre of the header. Quickly add a one-time or recurring payment from anywhere — no need to navigate to a specific month.'),
  sec('Balance',
    { b: 'Status today' }, ' — sum of liquid accounts.', BR,
    { b: 'End of year' }, ' — projection to 31 Dec including all future recurring items.', BR,
    { b: 'Net assets' }, ' — liquid + fixed assets − liabilities.'),
  sec('Years',
    'The Years button in the header (next to the annual view) shows every stored year of the profile side by side, oldest first: income, expenses and the annual balance, liquid funds and net assets at 31 Dec (this year and later ones as planned). Under the table are a chart of net assets at the end of ' +
    'each year, a chart of the annual balances and the expenses by category with the change against the year before. Where a year has bank statements taken in, the Actual balance column shows the sum of their movements; where they cover only some months, their number follows the amount, e.g. (3 months). ' +
    'A click on a row or Enter on its year opens that year\u2019s annual overview.'),
  sec('Import / Export / Print',
    'Export generates a CSV for the year or month. Import reads the same CSV structure. Transfer from year copies recurring items and balances from the previous year. Print hides editing controls and shows a clean overview.'),
  sec('Import statement',
    'The Import statement button in the monthly view (in the annual overview also Import → Bank statement) reads a statement from your bank: GPC (ABO, the text format of Czech and Slovak banks), camt.053 (XML after ISO 20022), OFX (the format of online banking and finance programs) or a bank\u2019s CSV ' +
    'export; CSV columns the program cannot tell you pick once, and it remembers them for files with the same header. Before anything changes it shows the movements with the planned items it would pair them with, which you can change; Take in is one change that can be undone, and a movement taken in ' +
    'before is never counted twice.', BR,
    'The month\u2019s planned rows then carry a state: ', { b: 'paid' }, ' — a movement paid the item (date, amount and the difference to the plan); ', { b: 'late' }, ' — its day has passed and nothing paid it; ', { b: 'not yet due' }, ' — its day has not come yet.', BR,
    'Movements that pay no item are listed under the month as unplanned: Make an item turns one into a one-time item (name, amount, day and direction from the movement; for an expense you choose the category). The statement\u2019s closing balance is written as a liquid account\u2019s balance only when you choose the account in the preview.'),
  sec('Settings',
    'Profile settings (person icon → Profile settings): language, font size, theme, font, currency.', BR,
    'Advanced settings: sort order, default item type, Note column, symbols, row density, default payment day, net assets display mode, categories.'),
  sec('Keyboard',
    { b: K.newPayment }, ' new payment, ', { b: K.print }, ' print, ', { b: K.export }, ' export, ', { b: K.import }, ' import, ', { b: K.search }, ' search in a month.', BR,
    { b: `${K.prev} / ${K.next}` }, ' previous and next year (month in the monthly view); ', { b: K.back }, ' back to the annual overview.', BR,
    { b: K.quit }, ' quits the program and ', { b: K.close }, ' closes the window (both as the window’s close button does), ', { b: K.manual }, ' opens this manual.', BR,
    'Arrow keys move between the month tiles, Tab and Shift+Tab between controls, Enter and Space press them, Enter in a one-line field of a dialog saves it, Esc closes a dialog. Shortcuts do nothing while you type in a field or a dialog is open (except ', { b: K.quit }, ' and ', { b: K.close }, '). In a narrow window the header buttons that do not fit wait under ⋯.'),
  sec('Undo, backups and moving',
    { b: K.undo }, ' undoes the last change of the shown year (up to 100 steps, each year and profile on its own), ', { b: K.redo }, ' does it again; after a deletion the Undo button at the bottom of the window does the same. Once the program is closed, nothing can be undone.', BR,
    'At every start and close the program backs up the data into ~/.local/share/Zorvanta/backups (a copy of the last start, of the last close and seven daily copies). Advanced settings → Backups lists them, and Restore puts the chosen one back: the current state is kept as another backup first and the page loads again.', BR,
    'Export everything saves every profile, year and setting in one file, zorvanta-YYYYMMDD.json; on another computer Import everything reads it (replacing the data there, or adding only the missing profiles; profile passwords travel with them). When the program will not start, the README file tells how to restore a backup by hand.'),
]);

export function manualFor(lang) {
  return pick(MANUAL_CS, MANUAL_EN, lang);
}
