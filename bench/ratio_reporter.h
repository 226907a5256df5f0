// A benchmark main that prints, after the usual table, the ratios between
// pairs of benchmarks of the same run, each against its goal.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Ratio {
  std::string numerator;    // full benchmark name, e.g. "BM_CopyRectFullFrame/1920/1080"
  std::string denominator;  // the yardstick
  double goal;              // the ratio should stay at or below this; 0 = no goal, shown only
};

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& Times() const { return times_; }

 private:
  std::map<std::string, double> times_;
};

inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-52s %-36s %8s %6s\n", "benchmark", "against", "ratio", "goal");
  for (const Ratio& r : ratios) {
    const auto n = reporter.Times().find(r.numerator), d = reporter.Times().find(r.denominator);
    if (n == reporter.Times().end() || d == reporter.Times().end() || d->second <= 0) continue;
    const double q = n->second / d->second;
    if (r.goal <= 0) {
      std::printf("%-52s %-36s %8.2f %6s\n", r.numerator.c_str(), r.denominator.c_str(), q, "-");
    } else {
      std::printf("%-52s %-36s %8.2f %6.1f %s\n", r.numerator.c_str(), r.denominator.c_str(), q, r.goal,
                  q <= r.goal ? "ok" : "OVER GOAL");
    }
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
