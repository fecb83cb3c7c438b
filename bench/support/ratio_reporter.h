// The console table of Google Benchmark, plus what a benchmark needs to set
// its figures against a floor measured in the same run: the median real
// time of each benchmark over its repetitions (a busy machine disturbs
// single runs; the median keeps the typical one) and its "requests" counter.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so piped output stays plain text.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_report_aggregates_only only the aggregates arrive;
        // their median stands for the repetitions.
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || !(run.run_type == Run::RT_Iteration || median)) continue;
            Entry& entry = entries[run.run_name.function_name];
            entry.nanoseconds.push_back(run.GetAdjustedRealTime() *
                                        benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                        benchmark::GetTimeUnitMultiplier(run.time_unit));
            const auto requests = run.counters.find("requests");
            if (requests != run.counters.end()) entry.requests = requests->second.value;
        }
    }

    // The median real time per iteration in nanoseconds; 0 when it did not run.
    double Median(const std::string& name) const {
        const auto found = entries.find(name);
        if (found == entries.end() || found->second.nanoseconds.empty()) return 0;
        std::vector<double> times = found->second.nanoseconds;
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

    // The "requests" counter of a benchmark; 1 when it has none.
    double Requests(const std::string& name) const {
        const auto found = entries.find(name);
        return found == entries.end() ? 1 : found->second.requests;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : entries) names.push_back(entry.first);
        return names;
    }

private:
    struct Entry {
        std::vector<double> nanoseconds;
        double requests = 1;
    };
    std::map<std::string, Entry> entries;
};

}  // namespace benchsupport
