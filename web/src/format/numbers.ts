// The page's rounding: the nearest whole number, an exact half going up (towards plus
// infinity), so round(2.5) = 3 and round(-2.5) = -2. Every round of the page uses it.

export function round(x: number): number {
  const r = Math.round(x);
  return r === 0 ? 0 : r; // never a negative zero, which would print as "0" but compare oddly
}

export function clamp(x: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, x));
}

/** round(x × 10) / 10 */
export function roundTenths(x: number): number {
  return round(x * 10) / 10;
}
