// Themes, fonts, density and font size in the real web view: what the style
// sheets resolve to, not just which classes are set.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { useApp, inPage } from './harness.js';

const READY = `document.querySelector('.mo-btn') !== null`;

const TOKENS = [
  '--md-pri', '--md-pri-cont', '--md-on-pri-cont', '--pos', '--neg', '--bg', '--surface',
  '--surface1', '--surface2', '--surface3', '--text', '--text2', '--text3', '--border',
  '--border2', '--acc', '--edit-bg', '--cs', '--row-alt', '--state-hover', '--state-press',
];

// Sets theme settings in the page's own state and applies them, as the
// settings panels do; returns what the page then shows once the colour
// transition of the body (--dur) has run its course.
function applyAndRead(settings, tokens) {
  return Promise.all([import('/core/state.js'), import('/settings/theme-apply.js')]).then(async ([s, t]) => {
    Object.assign(s.ui, settings);
    t.applyTheme();
    t.applyFont();
    t.applyCompact();
    t.applyFontSize();
    // The body fades colours over --dur; under software rendering the fade can
    // take far longer than its nominal 0.2 s, so wait for the transitions
    // themselves to finish rather than for a fixed time.
    await new Promise((r) => requestAnimationFrame(() => r()));
    await Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {})));
    const root = getComputedStyle(document.documentElement);
    const values = {};
    // A colour token as the engine resolves it where it is used: the custom
    // property itself may hold light-dark(), which picks only there.
    const probe = document.body.appendChild(document.createElement('div'));
    for (const k of tokens) {
      const raw = root.getPropertyValue(k).trim();
      probe.style.color = `var(${k})`;
      values[k] = CSS.supports('color', raw) ? getComputedStyle(probe).color : raw;
    }
    probe.remove();
    const moBtn = document.querySelector('.mo-btn');
    const addBtn = document.querySelector('.add-btn');
    // The paddings density changes, and a few it must leave alone.
    const paddings = {};
    for (const sel of ['.bil-card', '.rec-item', '.mo-btn', '.bil-main', '.months-grid', '.rec-col', '.add-btn', '.analytics-toggle-btn']) {
      const e = document.querySelector(sel);
      paddings[sel] = e && getComputedStyle(e).padding;
    }
    return {
      rootClasses: [...document.documentElement.classList].sort(),
      bodyClasses: [...document.body.classList].sort(),
      text: getComputedStyle(document.body).color,
      bg: getComputedStyle(document.body).backgroundColor,
      fontSize: getComputedStyle(document.body).fontSize,
      colorScheme: root.colorScheme,
      logo: document.getElementById('hdr-logo').getAttribute('src'),
      tokens: values,
      moBtnPadding: moBtn && getComputedStyle(moBtn).padding,
      addBtnSize: addBtn && getComputedStyle(addBtn).fontSize,
      paddings,
    };
  });
}

describe('on a dark system', () => {
  const app = useApp({ env: { GTK_THEME: 'Adwaita:dark' }, seed: { activeProfile: 'empty' }, ready: READY });

  test('automatic mode on a dark system dims the text; explicit modes ignore the system', async () => {
    const auto = await inPage(app, applyAndRead, { themeMode: 'auto' }, TOKENS);
    assert.deepEqual(auto.rootClasses, []);
    assert.equal(auto.text, 'rgb(185, 185, 185)');
    assert.equal(auto.bg, 'rgb(13, 13, 13)');
    assert.equal(auto.colorScheme, 'dark');
    assert.match(auto.logo, /^assets\/zorvanta-w\.png\?t=\d+$/);

    const dark = await inPage(app, applyAndRead, { themeMode: 'dark' }, TOKENS);
    assert.deepEqual(dark.rootClasses, ['dark']);
    assert.equal(dark.text, 'rgb(230, 230, 230)');
    assert.equal(dark.tokens['--text'], 'rgb(230, 230, 230)');
    assert.equal(auto.tokens['--text'], 'rgb(185, 185, 185)');
    assert.deepEqual({ ...dark.tokens, '--text': auto.tokens['--text'] }, auto.tokens,
      'only --text differs between the two dark sets');

    // A change of the system scheme re-applies the theme in automatic mode only.
    const afterChange = (mode) => inPage(app, async (mode) => {
      const { ui } = await import('/core/state.js');
      const logo = document.getElementById('hdr-logo');
      ui.themeMode = mode;
      logo.setAttribute('src', 'assets/stale.png');
      (await import('/shell/app.js')).systemSchemeChanged();
      return { logo: logo.getAttribute('src'), root: [...document.documentElement.classList] };
    }, mode);
    assert.deepEqual(await afterChange('dark'), { logo: 'assets/stale.png', root: ['dark'] });
    assert.deepEqual(await afterChange('light'), { logo: 'assets/stale.png', root: ['dark'] });
    const changed = await afterChange('auto');
    assert.match(changed.logo, /^assets\/zorvanta-w\.png\?t=\d+$/);
    assert.deepEqual(changed.root, []);

    const light = await inPage(app, applyAndRead, { themeMode: 'light' }, TOKENS);
    assert.deepEqual(light.rootClasses, ['light']);
    assert.equal(light.text, 'rgb(16, 16, 16)');
    assert.equal(light.bg, 'rgb(235, 235, 235)');
    assert.equal(light.colorScheme, 'light');
    assert.match(light.logo, /^assets\/zorvanta\.png\?t=\d+$/);
  });
});

describe('on a light system', () => {
  const app = useApp({ env: { GTK_THEME: 'Adwaita' }, seed: { activeProfile: 'empty' }, ready: READY });

  test('automatic mode on a light system is the light set, token for token', async () => {
    const auto = await inPage(app, applyAndRead, { themeMode: 'auto' }, TOKENS);
    const light = await inPage(app, applyAndRead, { themeMode: 'light' }, TOKENS);
    const dark = await inPage(app, applyAndRead, { themeMode: 'dark' }, TOKENS);
    assert.equal(auto.colorScheme, 'light');
    assert.deepEqual(auto.tokens, light.tokens);
    // Every colour has its own dark value (the negative one too, which keeps
    // its contrast on the dark surfaces only when lighter).
    const same = TOKENS.filter((k) => dark.tokens[k] === light.tokens[k]);
    assert.deepEqual(same, []);
  });
});

describe('with a stored font, density and size', () => {
  const ps = { theme: 'dark', font: 'font-mono', advCompact: true, fontSize: 22 };
  // The example document, so that recurring rows exist to measure.
  const app = useApp({ seed: { activeProfile: 'template', ps_template: JSON.stringify(ps) }, ready: READY });

  test('stored font, density and size are applied at start and can be undone', async () => {
    const started = await inPage(app, () => ({
      root: [...document.documentElement.classList],
      body: [...document.body.classList].sort(),
      family: getComputedStyle(document.body).fontFamily,
      size: getComputedStyle(document.body).fontSize,
      logo: document.getElementById('hdr-logo').getAttribute('src'),
    }));
    assert.deepEqual(started.root, ['dark']);
    assert.deepEqual(started.body, ['compact', 'font-mono']);
    assert.match(started.family, /^"?JetBrains Mono"?, monospace$/);
    assert.equal(started.size, '22px');
    assert.match(started.logo, /^assets\/zorvanta-w\.png\?t=\d+$/);

    const compact = await inPage(app, applyAndRead, {}, []);
    assert.equal(compact.moBtnPadding, '8px');
    assert.equal(compact.addBtnSize, '13px', 'buttons keep their own size at 22 px');

    const normal = await inPage(app, applyAndRead,
      { advCompact: false, currentFont: 'font-arial', fontSize: 16 }, []);
    assert.deepEqual(normal.bodyClasses, ['font-arial']);
    assert.equal(normal.moBtnPadding, '12px 8px');
    assert.equal(normal.fontSize, '16px');

    const unchanged = { '.bil-main': '20px 20px 16px', '.months-grid': '12px 16px', '.rec-col': '10px 16px 14px',
      '.add-btn': '4px 10px', '.analytics-toggle-btn': '10px 18px' };
    assert.deepEqual(compact.paddings, { ...unchanged, '.bil-card': '8px 10px', '.rec-item': '3px 8px', '.mo-btn': '8px' });
    assert.deepEqual(normal.paddings, { ...unchanged, '.bil-card': '12px 14px', '.rec-item': '6px 8px', '.mo-btn': '12px 8px' });
  });
});

describe('fonts', () => {
  const app = useApp({ seed: { activeProfile: 'empty' } });

  test('the interface fonts come from inside the program, Czech letters included', async () => {
    const res = await inPage(app, async () => {
      const fonts = ['400 16px "Space Grotesk"', '600 16px "Space Grotesk"', '700 16px "Space Grotesk"',
        '400 16px "Faculty Glyphic"', '400 16px "JetBrains Mono"', '700 16px "JetBrains Mono"'];
      const loaded = {};
      for (const font of fonts) {
        // Both subsets: basic latin and the Czech letters of latin-ext.
        const faces = await document.fonts.load(font, 'Zaplaceno řůčě');
        loaded[font] = faces.map((f) => f.status);
      }
      const outside = performance.getEntriesByType('resource')
        .map((e) => e.name).filter((n) => !n.startsWith('zorvanta://'));
      return { loaded, outside };
    });
    for (const [font, statuses] of Object.entries(res.loaded)) {
      assert.deepEqual(statuses, ['loaded', 'loaded'], font);
    }
    assert.deepEqual(res.outside, []);
  });
});
