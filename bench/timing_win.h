// Timing helpers of the benchmarks that run under Wine: a monotonic clock in
// seconds and the median of repeated measurements.
#pragma once

#include <algorithm>
#include <vector>

#include <windows.h>

namespace qelvm::bench {

inline double now() {
  static const LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(freq.QuadPart);
}

// The middle value (the upper one of an even count).
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace qelvm::bench
