// Process-tree accounting from /proc: the program is not one process but the
// UI process plus WebKit's helpers (web process, network process, anything
// they start), so memory and CPU are always summed over the whole tree.
import fs from 'node:fs';

function readStat(pid) {
  try {
    const s = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const close = s.lastIndexOf(')');
    const comm = s.slice(s.indexOf('(') + 1, close);
    // Fields after the command name, starting with field 3 (state).
    const f = s.slice(close + 2).split(' ');
    return { pid, comm, ppid: Number(f[1]), utime: Number(f[11]), stime: Number(f[12]),
      cutime: Number(f[13]), cstime: Number(f[14]) };
  } catch {
    return null;
  }
}

// The root and every descendant alive now.
export function processTree(rootPid) {
  const byParent = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    const st = readStat(Number(d));
    if (!st) continue;
    if (!byParent.has(st.ppid)) byParent.set(st.ppid, []);
    byParent.get(st.ppid).push(st);
  }
  const root = readStat(rootPid);
  if (!root) return [];
  const out = [root];
  for (let i = 0; i < out.length; i++) out.push(...(byParent.get(out[i].pid) || []));
  return out;
}

function rollup(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const kb = (name) => Number((new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text) || [])[1] || 0);
    return { pss: kb('Pss'), dirty: kb('Private_Dirty') };
  } catch {
    return { pss: 0, dirty: 0 };
  }
}

// Memory of the tree in MB: Pss splits each shared page among every process
// mapping it, so it also moves with what else runs on the machine (other
// WebKit programs sharing the libraries); so does a count of "private" pages,
// since a library page mapped by one process alone counts as private. The
// private dirty pages (heaps, JIT code, the DOM, decoded images) are the
// tree's own whatever else runs, and are reported beside Pss.
export function treePss(rootPid) {
  const parts = {};
  let pss = 0;
  let dirty = 0;
  for (const p of processTree(rootPid)) {
    const r = rollup(p.pid);
    pss += r.pss;
    dirty += r.dirty;
    parts[p.comm] = (parts[p.comm] || 0) + r.pss / 1024;
  }
  return { mb: pss / 1024, dirtyMb: dirty / 1024, parts };
}

// WebKit processes on the machine that are not in the given trees: they
// share library pages with the measured tree and lower its Pss.
export function foreignWebKit(ownPids) {
  let n = 0;
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d) || ownPids.has(Number(d))) continue;
    try {
      if (fs.readFileSync(`/proc/${d}/comm`, 'utf8').startsWith('WebKit')) n++;
    } catch { /* gone */ }
  }
  return n;
}

// CPU ticks (user + system, including reaped children) of the tree. Helpers
// that exit in between are caught by their parent's cutime/cstime.
export function treeTicks(rootPid) {
  const ticks = new Map();
  for (const p of processTree(rootPid)) ticks.set(p.pid, { comm: p.comm, t: p.utime + p.stime + p.cutime + p.cstime });
  return ticks;
}

export function tickDelta(before, after) {
  let total = 0;
  const parts = {};
  for (const [pid, a] of after) {
    const d = a.t - (before.get(pid)?.t ?? 0);
    total += d;
    if (d) parts[a.comm] = (parts[a.comm] || 0) + d;
  }
  return { ticks: total, parts };
}
