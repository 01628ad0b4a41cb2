export function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const n = s.length;
  if (!n) return NaN;
  return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

export function summary(xs) {
  return { median: median(xs), min: Math.min(...xs), max: Math.max(...xs), n: xs.length };
}

export const fixed = (x, d = 1) => (Number.isFinite(x) ? x.toFixed(d) : '–');

// One markdown table row: label, median, min, max, and the ratio of the
// medians to the floor's when given.
export function row(label, s, unit, floorS, d = 1) {
  const ratio = floorS ? fixed(s.median / floorS.median, 2) : '';
  return `| ${label} | ${fixed(s.median, d)} ${unit} | ${fixed(s.min, d)} | ${fixed(s.max, d)} | ${ratio} |`;
}
