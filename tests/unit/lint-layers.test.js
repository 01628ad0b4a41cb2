// The lint's layer rule holds: a module that imports from a folder below its
// own fails, one that imports from above passes. Linted as if the text were
// a file of the page, with the project's own configuration.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ESLint } from 'eslint';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

async function problems(file, code) {
  const eslint = new ESLint({ cwd: root });
  const [result] = await eslint.lintText(code, { filePath: join(root, file) });
  return result.messages.map((m) => `${m.ruleId}: ${m.message}`);
}

test('an import up the layers fails, one down them passes', async () => {
  const up = await problems('src/core/probe.js', "import { render } from '../shell/render.js';\nrender();\n");
  assert.ok(up.some((m) => m.startsWith('import-x/no-restricted-paths') && m.includes('src/core/ may import only src/core/')),
    up.join('\n'));
  const sideways = await problems('src/toolkit/probe.js', "import { isYearEmpty } from '../views/render-dash.js';\nisYearEmpty({});\n");
  assert.ok(sideways.some((m) => m.startsWith('import-x/no-restricted-paths')), sideways.join('\n'));
  const down = await problems('src/views/probe.js', "import { ui } from '../core/state.js';\nexport const shown = ui;\n");
  assert.deepEqual(down, []);
  const missing = await problems('src/views/probe.js', "import { nothing } from '../core/no-such-module.js';\nexport const x = nothing;\n");
  assert.ok(missing.some((m) => m.startsWith('import-x/no-unresolved')), missing.join('\n'));
});
