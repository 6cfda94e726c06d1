// Small timing helpers for the benchmarks: run a function repeatedly and report the
// median wall time, so one slow run (a page fault, the other core busy) does not skew it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace velmora::bench {

template <typename F>
double medianMs(int repeats, F&& f) {
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(repeats));
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The same with the processor time of the process (user + system), the fair figure on a
// machine shared with other work.
template <typename F>
double medianCpuMs(int repeats, F&& f) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  };
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(repeats));
  for (int i = 0; i < repeats; ++i) {
    const double start = now();
    f();
    times.push_back(now() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

inline void report(const char* name, double ms) { std::printf("%-48s median %10.3f ms\n", name, ms); }

}  // namespace velmora::bench
