// The benchmark program: Google Benchmark's own flags, plus
//
//   --mv_table=FILE   also writes the results as markdown tables to FILE:
//                     hovers and draws per tool, stage and scene size with
//                     the host's snap share apart from the module's, and
//                     whether the speed bar is met; module start, defaults
//                     loads, session replays and everything else by name.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tool_scene.h"

namespace mvbench {
namespace {

/// The speed bar: every hover and draw end to end at 100,000 points, and
/// the module's own share of every hover and draw.
constexpr double kEventBarUs = 1000.0;
// Only the end-to-end hover and draw times are held to kEventBarUs, and only on lines with at
// least this many points; a failed hover or draw, and the module share bar, count at any size.
constexpr int64_t kEventBarPoints = 100000;
constexpr double kModuleBarUs = 20.0;

// The numbers kept for one benchmark, stored in results_ under its function name plus "/" and its
// arguments.
struct Result {
  double us = 0;  ///< real time per iteration
  std::map<std::string, double> counters;
  std::string error;
  // Once a median has been stored, later plain runs of the same key are ignored (see ReportRuns),
  // so repetitions report their median and not their last run.
  bool median = false;  ///< from the median of repetitions
};

// Converts a time given in the run's own unit to microseconds, e.g. 2.5 in kMillisecond gives
// 2500; a unit not listed passes through unchanged.
double ToMicros(double t, benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond: return t / 1e3;
    case benchmark::kMicrosecond: return t;
    case benchmark::kMillisecond: return t * 1e3;
    case benchmark::kSecond: return t * 1e6;
  }
  return t;
}

/// Three significant digits, at most two decimals.
std::string Num(double v) {
  // NaN, which comes from a missing or failed counter, prints as a dash.
  if (!std::isfinite(v)) return "–";
  char buf[32];
  const double a = std::fabs(v);
  // The precision follows the magnitude: 3.14159 gives "3.14", 42.345 gives "42.3", 1234.4 gives
  // "1234".
  std::snprintf(buf, sizeof buf, a < 10 ? "%.2f" : a < 100 ? "%.1f" : "%.0f", v);
  return buf;
}

/// A time with its unit: µs below a millisecond, ms below a second.
std::string Time(double us) {
  // For example, 1500 µs gives Num(1.5), that is "1.50 ms".
  if (us < 1000) return Num(us) + " µs";
  if (us < 1e6) return Num(us / 1e3) + " ms";
  return Num(us / 1e6) + " s";
}

// Puts a comma before each digit that has a multiple of three digits after it, so 1000000 gives
// "1,000,000" and 100000 gives "100,000"; meant for non-negative counts.
std::string Thousands(int64_t n) {
  const std::string digits = std::to_string(n);
  std::string s;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
    s += digits[i];
  }
  return s;
}

// std::getline drops a trailing empty part, so "a/b/" gives {"a", "b"} and an empty string gives
// no parts.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  for (std::string p; std::getline(in, p, sep);) parts.push_back(p);
  return parts;
}

/// A console reporter that also keeps every result for the tables.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  // Colour only when stdout is a terminal; an empty path makes Finalize write no table.
  explicit TableReporter(std::string path)
      : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None), path_(std::move(path)) {}

  // Keeps the CPU count, the clock in MHz and the first load average entry for the table's header
  // line; if no load average is reported, load_ stays -1 and the header leaves it out.
  bool ReportContext(const Context& context) override {
    cpus_ = context.cpu_info.num_cpus;
    mhz_ = context.cpu_info.cycles_per_second / 1e6;
    if (!context.cpu_info.load_avg.empty()) load_ = context.cpu_info.load_avg.front();
    return ConsoleReporter::ReportContext(context);
  }

  // Prints as usual first, then stores each run; among aggregates only the median is kept, and the
  // first time a key is seen fixes its place in order_.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate;
      if (median && run.aggregate_name != "median") continue;
      std::string key = run.run_name.function_name;
      if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
      Result& r = results_[key];
      // Plain repetitions arrive before their aggregates, so the median replaces them, while a
      // plain run never replaces a median.
      if (r.median && !median) continue;
      if (std::find(order_.begin(), order_.end(), key) == order_.end()) order_.push_back(key);
      r.median = median;
      r.error = run.error_occurred ? run.error_message : "";
      r.us = ToMicros(run.GetAdjustedRealTime(), run.time_unit);
      r.counters.clear();
      // Counters are replaced as a whole so none linger from an earlier run of the same key.
      for (const auto& [name, counter] : run.counters) r.counters[name] = counter.value;
    }
  }

  // The table is written once every benchmark has reported; a file that cannot be opened or
  // written is only reported on stderr and does not change the exit code.
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (path_.empty()) return;
    std::ofstream f(path_);
    f << Markdown();
    if (!f) std::fprintf(stderr, "mvbench: could not write %s\n", path_.c_str());
  }

 private:
  // Returns nullptr for a key that never ran, e.g. one left out by --benchmark_filter.
  const Result* find(const std::string& key) const {
    auto it = results_.find(key);
    return it == results_.end() ? nullptr : &it->second;
  }

  std::string Markdown() const {
    std::ostringstream md, events, misc;
    std::vector<std::string> misses;
    std::vector<std::string> others;  ///< keys of everything but hovers and draws
    int unjudged = 0;

    // Hovers and draws: one line per tool, stage and size, in run order.
    events << "| tool | stage | points | hover | snap | other host | module | draw | host | module |\n"
           << "|-|-|-|-|-|-|-|-|-|-|\n";
    misc << "| benchmark | time per run |\n|-|-|\n";
    int eventLines = 0;
    for (const std::string& key : order_) {
      const std::vector<std::string> parts = Split(key, '/');
      // An event key has exactly four parts: the kind, the tool, the stage and the point count,
      // the last two read after their final ':'. Anything else goes to the table of other runs.
      const bool event = parts.size() == 4 && (parts[0] == "Hover" || parts[0] == "Draw" ||
                                                parts[0] == "HoverShares" || parts[0] == "DrawShares");
      if (!event) {
        others.push_back(key);
        continue;
      }
      // Draw and shares runs make no line of their own and are not listed among the others; they
      // only fill the line of the Hover with the same last three parts.
      if (parts[0] != "Hover") continue;  // a line per Hover; the others join it
      const std::string rest = "/" + parts[1] + "/" + parts[2] + "/" + parts[3];
      // The point count is the text after the last ':', so a fourth part ending in ":100000" gives
      // 100000.
      const int64_t points = std::stoll(Split(parts[3], ':').back());
      const std::string stage = Split(parts[2], ':').back();
      const Result* hover = find("Hover" + rest);
      const Result* draw = find("Draw" + rest);
      const Result* hs = find("HoverShares" + rest);
      const Result* ds = find("DrawShares" + rest);
      // Gives a dash for a missing run or counter, "failed" for a run with an error, and the run's
      // time when no counter is named.
      auto cell = [](const Result* r, const char* counter) -> std::string {
        if (r == nullptr) return "–";
        if (!r->error.empty()) return "failed";
        if (counter == nullptr) return Num(r->us);
        auto it = r->counters.find(counter);
        return it == r->counters.end() ? "–" : Num(it->second);
      };
      // NaN for a missing run, a failed run or a missing counter, so a sum with any such part is
      // NaN and prints as a dash.
      auto counter = [](const Result* r, const char* name) {
        if (r == nullptr || !r->error.empty()) return std::nan("");
        auto it = r->counters.find(name);
        return it == r->counters.end() ? std::nan("") : it->second;
      };
      // The hover's snap share has its own column, so its other host time is view plus host; the
      // draw's host column adds the snap share in.
      const double hoverHost = counter(hs, "view_us") + counter(hs, "host_us");
      const double drawHost = counter(ds, "snap_us") + counter(ds, "view_us") + counter(ds, "host_us");
      events << "| " << parts[1] << " | " << stage << " | " << Thousands(points) << " | " << cell(hover, nullptr)
             << " | " << cell(hs, "snap_us") << " | " << Num(hoverHost) << " | " << cell(hs, "module_us") << " | "
             << cell(draw, nullptr) << " | " << Num(drawHost) << " | " << cell(ds, "module_us") << " |\n";
      ++eventLines;

      // A line whose four runs were not all selected (--benchmark_filter) is not judged.
      if (hover == nullptr || draw == nullptr || hs == nullptr || ds == nullptr) {
        ++unjudged;
        continue;
      }
      std::vector<std::string> why;
      // An error always counts; the time only counts at 100,000 points or more, e.g. a draw of
      // 1200 µs there adds "draw 1.20 ms".
      for (const auto& [r, name] : {std::pair{hover, "hover"}, std::pair{draw, "draw"}}) {
        if (!r->error.empty()) why.push_back(std::string(name) + " failed");
        else if (points >= kEventBarPoints && r->us >= kEventBarUs) why.push_back(std::string(name) + " " + Time(r->us));
      }
      for (const auto& [r, name] : {std::pair{hs, "hover"}, std::pair{ds, "draw"}}) {
        // A missing module_us or a failed shares run gives NaN and counts as a failure; otherwise
        // 20 µs or more fails at any size, e.g. 25 gives "module share of the hover 25.0 µs".
        const double module = counter(r, "module_us");
        if (std::isnan(module)) why.push_back(std::string(name) + " shares failed");
        else if (module >= kModuleBarUs) why.push_back(std::string("module share of the ") + name + " " + Time(module));
      }
      if (!why.empty()) {
        std::string line = parts[1] + " stage " + stage + " at " + Thousands(points) + " points: ";
        for (size_t i = 0; i < why.size(); ++i) line += (i ? ", " : "") + why[i];
        // Only the hover's error message is added, even when the draw failed.
        if (!hover->error.empty()) line += " (" + hover->error + ")";
        misses.push_back(line);
      }
    }

    char when[64];
    const std::time_t now = std::time(nullptr);
    // The time is taken with gmtime, so the "UTC" in the format holds.
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    md << "Measured " << when << ", Release build, " << cpus_ << " CPUs at " << Num(mhz_) << " MHz";
    // A negative load means no load average was reported.
    if (load_ >= 0) md << ", load average " << Num(load_) << " at the start";
    md << ".\n\n";
    // The events table and the bar verdict appear only if at least one Hover line was made.
    if (eventLines > 0) {
      md << "Hovers and draws, µs per event. `stage`: the clicks made before the hover (0: idle); `hover`, "
            "`draw`: end to end; `snap`: the host's snap share of the hover; `other host`, `host`: every other "
            "host operation; `module`: the module's own share (the shares come from a second run with every host "
            "call timed):\n\n"
         << events.str() << "\n";
      md << "Bar (every hover and draw under " << Time(kEventBarUs) << " at " << Thousands(kEventBarPoints)
         << " points, the module's share under " << Time(kModuleBarUs) << "): ";
      if (unjudged > 0)
        md << "(" << unjudged << " of " << eventLines << " lines not judged: not all of their runs were selected) ";
      // Unjudged lines add no misses, so with no misses and every line unjudged nothing was
      // judged; any miss gives "not met", even beside unjudged lines.
      if (misses.empty() && unjudged == eventLines) {
        md << "**not judged**.\n\n";
      } else if (misses.empty()) {
        md << "**met**.\n\n";
      } else {
        md << "**not met**:\n\n";
        for (const std::string& m : misses) md << "- " << m << "\n";
        md << "\n";
      }
    }
    // Module start first, then the defaults loads, the sessions and the rest.
    auto rank = [](const std::string& key) {
      // rfind(prefix, 0) == 0 is a starts-with test.
      if (key.rfind("BM_ModuleStart", 0) == 0) return 0;
      if (key.rfind("Defaults/", 0) == 0) return 1;
      if (key.rfind("Session/", 0) == 0) return 2;
      return 3;
    };
    // Being stable, the sort keeps run order within each rank.
    std::stable_sort(others.begin(), others.end(),
                     [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    for (const std::string& key : others) {
      // Every key in others came from order_, and each key there was added right after its
      // results_ entry, so at() finds it.
      const Result& r = results_.at(key);
      std::string label = key;
      // The registrations counter is shown rounded to a whole number beside the name.
      if (auto it = r.counters.find("registrations"); it != r.counters.end())
        label += " (" + std::to_string(std::llround(it->second)) + " registrations)";
      misc << "| " << label << " | " << (r.error.empty() ? Time(r.us) : "failed: " + r.error) << " |\n";
    }
    md << misc.str();
    return md.str();
  }

  std::string path_;
  int cpus_ = 0;
  double mhz_ = 0;
  double load_ = -1;
  // Sorted by key, so order_ keeps the order in which the runs came.
  std::map<std::string, Result> results_;
  std::vector<std::string> order_;
};

}  // namespace
}  // namespace mvbench

// Removes every --mv_table= argument before Initialize, which would otherwise report it as
// unrecognized; argv[0] is kept, and if the flag appears more than once the last one wins.
int main(int argc, char** argv) {
  std::string table;
  std::vector<char*> args;
  const std::string flag = "--mv_table=";
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (i > 0 && a.rfind(flag, 0) == 0) table = a.substr(flag.size());
    else args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  // A null entry after the last argument keeps args.data() shaped like argv, while n counts only
  // the real arguments.
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  // Any flag that is left over and unknown ends the program with 1 before anything runs.
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  // Without --mv_table the default reporter is used and no table is written.
  if (table.empty()) {
    benchmark::RunSpecifiedBenchmarks();
  } else {
    mvbench::TableReporter reporter(table);
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  mvbench::DropToolScene();
  benchmark::Shutdown();
  return 0;
}
