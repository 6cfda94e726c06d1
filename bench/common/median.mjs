// Timing helper for the node benchmarks: median wall time of repeated runs.
export async function medianMs(repeats, fn) {
  const times = [];
  for (let i = 0; i < repeats; i++) {
    const start = process.hrtime.bigint();
    await fn();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

// The same with the process's processor time (user + system), the fair figure on a machine
// shared with other work.
export async function medianCpuMs(repeats, fn) {
  const times = [];
  for (let i = 0; i < repeats; i++) {
    const start = process.cpuUsage();
    await fn();
    const used = process.cpuUsage(start);
    times.push((used.user + used.system) / 1e3);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

export function report(name, ms) {
  console.log(`${name.padEnd(48)} median ${ms.toFixed(3).padStart(10)} ms`);
}
