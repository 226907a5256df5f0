// A benchmark main that prints, after the usual table, the ratios between
// pairs of benchmarks of the same run, each against its goal.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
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

// Records the time of every run and every time-valued aggregate (a
// benchmark repeated with a "min" statistic is found as "NAME_min").
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: a file or a pipe gets plain text.
  RecordingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const bool timed =
          r.run_type == Run::RT_Iteration ? r.iterations > 0 : r.aggregate_unit == benchmark::kTime;
      if (timed) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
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
  int nw = 9, dw = 7;  // the widths of "benchmark" and "against" at least
  for (const Ratio& r : ratios) {
    nw = std::max(nw, static_cast<int>(r.numerator.size()));
    dw = std::max(dw, static_cast<int>(r.denominator.size()));
  }
  std::printf("\n%-*s %-*s %8s %6s\n", nw, "benchmark", dw, "against", "ratio", "goal");
  for (const Ratio& r : ratios) {
    const auto n = reporter.Times().find(r.numerator), d = reporter.Times().find(r.denominator);
    if (n == reporter.Times().end() || d == reporter.Times().end() || d->second <= 0) continue;
    const double q = n->second / d->second;
    if (r.goal <= 0) {
      std::printf("%-*s %-*s %8.2f %6s\n", nw, r.numerator.c_str(), dw, r.denominator.c_str(), q, "-");
    } else {
      std::printf("%-*s %-*s %8.2f %6.1f %s\n", nw, r.numerator.c_str(), dw, r.denominator.c_str(), q, r.goal,
                  q <= r.goal ? "ok" : "OVER GOAL");
    }
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
