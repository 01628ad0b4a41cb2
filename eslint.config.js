// Lint of the page and its tests. The rules that matter most are the layers
// and import-x/no-cycle (eslint-plugin-import-x): a change must travel one road (document → save →
// redraw through the shell's hook), and an import that points up the layers
// is the first sign of a view or dialog reaching back into the shell.
import { importX } from 'eslint-plugin-import-x';
import globals from 'globals';

// The page's layers, in order: a module imports from its own folder and the
// folders above it, never from one below. docs/architecture.md lists the
// same order.
const LAYERS = ['core', 'toolkit', 'io', 'settings', 'dialogs', 'views', 'shell'];
const layerZones = LAYERS.slice(0, -1).map((layer, i) => ({
  target: `./src/${layer}`,
  from: LAYERS.slice(i + 1).map((below) => `./src/${below}`),
  message: `src/${layer}/ may import only ${LAYERS.slice(0, i + 1).map((l) => `src/${l}/`).join(', ')}.`,
}));

// The engine's own stores, reached only by the storage door.
const ENGINE_STORAGE = ['localStorage', 'sessionStorage', 'indexedDB'];
const STORAGE_MESSAGE = 'Use the storage door of core/state.js (readItem, writeItem, removeItem, listKeys).';

export default [
  { ignores: ['build/**', 'build-*/**', 'node_modules/**', 'src/assets/**'] },
  {
    files: ['src/**/*.js'],
    languageOptions: {
      ecmaVersion: 2023,
      sourceType: 'module',
      globals: { ...globals.browser },
    },
    plugins: { 'import-x': importX },
    rules: {
      'import-x/no-cycle': ['error', { maxDepth: Infinity }],
      'import-x/no-unresolved': 'error',
      'import-x/named': 'error',
      'import-x/no-restricted-paths': ['error', { basePath: import.meta.dirname, zones: layerZones }],
      // A text is chosen by language in one of two ways, t(key) or
      // pick(cs, en); a test of the language beside them drifts apart from
      // their rule (anything but English is Czech).
      'no-restricted-syntax': ['error', {
        selector: "ConditionalExpression > BinaryExpression.test:matches([left.name='lang'], [left.property.name='lang'], [right.name='lang'], [right.property.name='lang'])",
        message: 'Choose the text with t(key) or pick(cs, en).',
      }],
      'no-undef': 'error',
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
      // Every storage write and removal goes through the door of
      // core/state.js, which journals it, counts the space and knows the
      // stored form; a direct use of the engine's storage would bypass all
      // three.
      'no-restricted-globals': ['error', ...ENGINE_STORAGE.map((name) => ({ name, message: STORAGE_MESSAGE }))],
      'no-restricted-properties': ['error', ...['window', 'globalThis', 'self'].flatMap((object) => ENGINE_STORAGE
        .map((property) => ({ object, property, message: STORAGE_MESSAGE })))],
      // The shell alone draws the whole page; everything else asks for a
      // redraw through redraw() or commit().
      'no-restricted-imports': ['error', {
        patterns: [{ group: ['**/shell/render.js', './render.js'], message: 'Call redraw() or commit() instead; only the shell\'s start-up imports render.' }],
      }],
    },
  },
  {
    // The storage door itself.
    files: ['src/core/state.js'],
    rules: { 'no-restricted-globals': 'off', 'no-restricted-properties': 'off' },
  },
  {
    // The shell's start-up is the one place that wires render into the hook.
    files: ['src/shell/app.js'],
    rules: { 'no-restricted-imports': 'off' },
  },
  {
    files: ['tests/**/*.js', 'bench/**/*.mjs', 'scripts/**/*.mjs'],
    languageOptions: {
      ecmaVersion: 2023,
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser },
    },
    plugins: { 'import-x': importX },
    rules: {
      'import-x/no-unresolved': ['error', { ignore: ['^/'] }],
      'no-undef': 'error',
    },
  },
];
