#pragma once

// A console reporter for Google Benchmark that also keeps each benchmark's fastest time per
// iteration over its repetitions (and every repetition, for medians), and prints a table of
// ratios (a subject over its baseline) after the run. On a shared machine the fastest repetition is
// the one least disturbed by other work, so it is the steadiest estimate of what the code itself
// costs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Row {
    const char* what;
    const char* subject;
    const char* baseline;
    const char* goal;
  };

  explicit RatioReporter(std::vector<Row> rows) : rows_(std::move(rows)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    // The console shows the aggregates of repeated runs, or the single run.
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) shown.push_back(run);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      const std::string name = run.run_name.function_name;
      const auto known = seconds_.find(name);
      if (known == seconds_.end() || seconds < known->second) seconds_[name] = seconds;
      repetitions_[name].push_back(seconds);
    }
  }

  // The median of a benchmark's repetitions (its time per iteration in seconds; 0 when it did not
  // run), for programs that report the middle run rather than the fastest.
  double median(const std::string& name) const {
    const auto found = repetitions_.find(name);
    if (found == repetitions_.end() || found->second.empty()) return 0;
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  }

  void printRatios() const {
    std::cout << "\n"
              << std::left << std::setw(58) << "ratio" << std::right << std::setw(8) << "value"
              << std::setw(10) << "goal" << std::setw(14) << "subject"
              << "\n";
    for (const Row& row : rows_) {
      const auto subject = seconds_.find(row.subject);
      const auto baseline = seconds_.find(row.baseline);
      if (subject == seconds_.end() || baseline == seconds_.end()) continue;
      std::cout << std::left << std::setw(58) << row.what << std::right << std::fixed
                << std::setprecision(2) << std::setw(8) << subject->second / baseline->second
                << std::setw(10) << row.goal << std::setw(11) << std::setprecision(3)
                << subject->second * 1e3 << " ms\n";
    }
  }

 private:
  std::vector<Row> rows_;
  std::map<std::string, double> seconds_;
  std::map<std::string, std::vector<double>> repetitions_;
};
