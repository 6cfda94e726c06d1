// Timing of the pages' own steps for the benchmarks (bench/interactions). Off unless a
// benchmark sets window.__velmoraProfile = true; then every span is appended to
// window.__velmoraSpans as [name, milliseconds]. Costs one property read when off.
const on = () => globalThis.__velmoraProfile === true;

function recordSpan(name, milliseconds) {
  (globalThis.__velmoraSpans ??= []).push([name, milliseconds]);
}

function record(name, started) {
  recordSpan(name, performance.now() - started);
}

/**
 * A clock for a step repeated inside a loop (reading and encoding the PNG's bands): add(fn)
 * runs fn and, when profiling, adds its time (addAsync(fn) the same for an asynchronous
 * step); done() records the sum as one span `name`.
 */
export function spanSum(name) {
  if (!on()) return { add: (fn) => fn(), addAsync: (fn) => fn(), done() {} };
  let total = 0;
  return {
    add(fn) {
      const started = performance.now();
      try {
        return fn();
      } finally {
        total += performance.now() - started;
      }
    },
    async addAsync(fn) {
      const started = performance.now();
      try {
        return await fn();
      } finally {
        total += performance.now() - started;
      }
    },
    done() {
      recordSpan(name, total);
    },
  };
}

/** Runs `fn`, timing it as `name` when profiling. */
export function span(name, fn) {
  if (!on()) return fn();
  const started = performance.now();
  try {
    return fn();
  } finally {
    record(name, started);
  }
}

/** The same for an asynchronous step. */
export async function spanAsync(name, fn) {
  if (!on()) return fn();
  const started = performance.now();
  try {
    return await fn();
  } finally {
    record(name, started);
  }
}

/**
 * Marks a moment of a window's start-up on the page's performance timeline (always: a
 * window's first steps happen before a benchmark can switch profiling on). Only the latest
 * mark of a name is kept, so a window that lives long holds one entry per name. The
 * interaction benchmark reads them back under PROFILE=1.
 */
export function mark(name) {
  if (typeof performance.mark !== 'function') return;
  performance.clearMarks(name);
  performance.mark(name);
}
