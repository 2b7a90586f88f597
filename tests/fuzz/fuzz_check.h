#pragma once
// The fuzz targets' assertion: a broken property aborts, which the fuzzer reports with the input.
#include <cstdlib>

inline void Check(bool condition) {
  if (!condition) std::abort();
}
