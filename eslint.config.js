// Lint of the page and its tests. The rule that matters most is
// import/no-cycle: a change must travel one road (document → save → redraw
// through the frame's hook), and an import cycle is the first sign of a view
// or dialog reaching back into the frame.
import importPlugin from 'eslint-plugin-import';
import globals from 'globals';

export default [
  { ignores: ['build/**', 'build-*/**', 'node_modules/**', 'src/assets/**'] },
  {
    files: ['src/**/*.js'],
    languageOptions: {
      ecmaVersion: 2023,
      sourceType: 'module',
      globals: { ...globals.browser },
    },
    plugins: { import: importPlugin },
    rules: {
      'import/no-cycle': ['error', { maxDepth: Infinity }],
      'import/no-unresolved': 'error',
      'import/named': 'error',
      'no-undef': 'error',
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
      // The frame alone draws the whole page; everything else asks for a
      // redraw through redraw() or commit().
      'no-restricted-imports': ['error', {
        patterns: [{ group: ['**/frame/render.js', './render.js'], message: 'Call redraw() or commit() instead; only the frame imports render.' }],
      }],
    },
  },
  {
    // The frame's start-up is the one place that wires render into the hook.
    files: ['src/frame/app.js'],
    rules: { 'no-restricted-imports': 'off' },
  },
  {
    files: ['tests/**/*.js', 'bench/**/*.mjs', 'scripts/**/*.mjs'],
    languageOptions: {
      ecmaVersion: 2023,
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser },
    },
    plugins: { import: importPlugin },
    rules: {
      'import/no-unresolved': ['error', { ignore: ['^/'] }],
      'no-undef': 'error',
    },
  },
];
