// The program's message boxes (the page's alert()) as the shipped build shows
// them: titled with the program's name, answered with Enter, and the page
// goes on. Under WebDriver the engine's own box stays (the other tests answer
// it through the driver), so this runs the shipped binary directly and makes
// the page raise one: its process is killed, the window loads the page again
// and says so in a message box.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { descendants, runHost, windowOf, SHIPPED_BINARY } from './harness.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const comm = (pid) => { try { return readFileSync(`/proc/${pid}/comm`, 'utf8').trim(); } catch { return ''; } };
// This build's program, not one another test run on the machine started.
const programPid = () => readdirSync('/proc').filter((p) => /^\d+$/.test(p)).map(Number).find((p) => {
  try { return readlinkSync(`/proc/${p}/exe`) === SHIPPED_BINARY; } catch { return false; }
}) ?? null;
const xdo = (...args) => (spawnSync('xdotool', args, { encoding: 'utf8' }).stdout || '').trim();

test('a message box carries the program\'s name and Enter answers it', async () => {
  let host = null;
  let pageKilled = false;
  let seen = null;
  let answered = false;
  const r = await runHost({}, [], {
    binary: SHIPPED_BINARY,
    timeout: 180000,
    closeWhen: async () => {
      host ??= programPid();
      if (!host) return false;
      if (!pageKilled) {
        const web = descendants(host).find((p) => comm(p).startsWith('WebKitWebProces'));
        if (!web) return false;
        await sleep(1500); // the first page has settled
        process.kill(web, 'SIGKILL');
        pageKilled = true;
        return false;
      }
      const main = String(Number(windowOf(host)));
      const box = xdo('search', '--pid', String(host), '--onlyvisible', '--name', '.').split('\n')
        .filter((id) => id && id !== main)
        .find((id) => xdo('getwindowname', id) !== '');
      if (!seen) {
        if (!box) return false;
        seen = xdo('getwindowname', box);
      }
      if (box) {
        // Again on every poll while the box stays: on a loaded machine the
        // first key can come before the box takes the focus.
        xdo('windowactivate', '--sync', box);
        xdo('key', 'Return');
        return false;
      }
      answered = true;
      return true; // the box is gone: close the window
    },
  });
  assert.equal(seen, 'Zorvanta');
  assert.ok(answered, 'Enter closed the message box');
  assert.equal(r.timedOut, false);
  assert.equal(r.status, 0, r.stderr);
  assert.equal(r.stderr, '');
});
