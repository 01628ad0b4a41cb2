// The day the test build can set for the page's start: the page starts on it
// and its clock runs on from there; anything but a date leaves the real clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';

// A fresh copy of the module for each case: its clock is set when it loads.
const STATE = new URL('../../src/core/state.js', import.meta.url).href;

test('a pinned start day is the page\'s today from its first script', async () => {
  globalThis.__zorvantaTestToday = '2028-02-29T12:00:00';
  const { now, ui, today } = await import(`${STATE}?pinned`);
  assert.deepEqual([ui.yr, ui.NM, ui.ND, ui.viewMo], [2028, 1, 29, 1]);
  assert.deepEqual(today(), { current: true, NM: 1, ND: 29 });
  const a = now().getTime();
  assert.ok(Math.abs(a - new Date('2028-02-29T12:00:00').getTime()) < 60000);
  await new Promise((r) => setTimeout(r, 5));
  assert.ok(now().getTime() >= a, 'the clock runs on');
});

test('a value that is no date leaves the real clock', async () => {
  globalThis.__zorvantaTestToday = 'soon';
  const { now, ui } = await import(`${STATE}?garbage`);
  const real = new Date();
  assert.ok(Math.abs(now().getTime() - real.getTime()) < 60000);
  assert.equal(ui.yr, real.getFullYear());
});
