// Evaluation speed of the formula evaluator against muparser: the condition tool's six preset
// formulas and a distance test, each evaluated once per record over generated survey records
// (12 values per record, in the tool's order), one thread. Both engines compile once; before
// timing, their match counts are checked equal. Record counts of 1e4 and 1e5 show that the time
// is linear in the records.

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "formula/formulaeval.hpp"

namespace {

// The space-separated names, mu_names and the twelve slots of each Record share one order. Slot i
// binds to name i in both engines.
constexpr const char* names = "ID pos field gradient corrD err lat long GPSX GPSY GPSZ time";
constexpr std::array<const char*, 12> mu_names = {"ID",    "pos",  "field", "gradient",
                                                  "corrD", "err",  "lat",   "long",
                                                  "GPSX",  "GPSY", "GPSZ",  "time"};
// args registers every index 0..7 of this list with both engines.
constexpr std::array<const char*, 8> formulas = {"field<10000 || field>80000",
                                                 "GPSZ<=0 || GPSZ>200",
                                                 "err>5",
                                                 "lat<10||long<5",
                                                 "time<8.5||time>18.75",
                                                 "mod(ID,2)==0",
                                                 "sqrt(GPSX^2+GPSY^2)>100",
                                                 "exp(-err)+sin(lat)*corrD/90000>0.5"};

using Record = std::array<double, 12>;

const std::vector<Record>& records(std::size_t n) {
  // Built once on the first call with seed 42. Fields range 5000..95000 and time 0..24, so for
  // example "field<10000 || field>80000" matches about (5000+15000)/90000 ≈ 22% of the records.
  static std::vector<Record> all = [] {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Record> v(1000000);
    for (std::size_t i = 0; i < v.size(); ++i) {
      v[i] = {double(i + 1),         double(i + 1), 5000 + 90000 * u(rng), u(rng),
              5000 + 90000 * u(rng), 10 * u(rng),   20 * u(rng),           10 * u(rng),
              150 * u(rng),          150 * u(rng),  -20 + 250 * u(rng),    24 * u(rng)};
    }
    return v;
  }();
  // part is refilled with the first n records on each call. The returned reference therefore
  // changes with the next call, and each benchmark takes it once before its loop.
  static std::vector<Record> part;
  part.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
  return part;
}

// fmod keeps the sign of the dividend; for the positive IDs it equals integer remainder, for
// example 7 → 1.
double mu_mod(double a, double b) { return std::fmod(a, b); }

struct MuEngine {
  mu::Parser parser;
  std::array<double, 12> vars{};
  explicit MuEngine(const char* formula) {
    // The parser keeps the addresses of vars, so count only copies each record into vars and a
    // MuEngine must stay where it was built.
    for (std::size_t i = 0; i < vars.size(); ++i) parser.DefineVar(mu_names[i], &vars[i]);
    parser.DefineFun("mod", mu_mod);
    parser.SetExpr(formula);
  }
  int count(const std::vector<Record>& recs) {
    int matches = 0;
    for (const Record& r : recs) {
      vars = r;
      // The comparison adds 1 for a match and 0 otherwise, the same rule as trx_count.
      matches += parser.Eval() > 0.5;
    }
    return matches;
  }
};

int trx_count(trx::T_FORMULAEVALCLASS& f, const std::vector<Record>& recs) {
  int matches = 0;
  for (const Record& r : recs) matches += f.evaluate_formula(r).value > 0.5;
  return matches;
}

void compile_or_die(trx::T_FORMULAEVALCLASS& f, const char* formula) {
  std::string message;
  f.set_variable_names(names);
  // A result of 0 means the formula did not compile. Aborting stops the whole run rather than
  // timing an uncompiled formula.
  if (f.compile_formula(formula, message) == 0) {
    std::fprintf(stderr, "%s: %s\n", formula, message.c_str());
    std::abort();
  }
}

void check_equal(const char* formula, int ours, int theirs) {
  if (ours != theirs) {
    std::fprintf(stderr, "%s: %d matches here, %d in muparser\n", formula, ours, theirs);
    std::abort();
  }
}

void BM_trx(benchmark::State& state) {
  const char* formula = formulas[static_cast<std::size_t>(state.range(0))];
  const auto& recs = records(static_cast<std::size_t>(state.range(1)));
  trx::T_FORMULAEVALCLASS f;
  compile_or_die(f, formula);
  MuEngine mu(formula);
  // Both engines count matches once on the same records before timing. Any difference aborts the
  // run.
  check_equal(formula, trx_count(f, recs), mu.count(recs));
  for (auto _ : state) benchmark::DoNotOptimize(trx_count(f, recs));
  state.SetItemsProcessed(state.iterations() * state.range(1));
  state.SetLabel(formula);
}

// No count check here; the comparison for the same formula and record count is made in BM_trx.
void BM_muparser(benchmark::State& state) {
  const char* formula = formulas[static_cast<std::size_t>(state.range(0))];
  const auto& recs = records(static_cast<std::size_t>(state.range(1)));
  MuEngine mu(formula);
  for (auto _ : state) benchmark::DoNotOptimize(mu.count(recs));
  state.SetItemsProcessed(state.iterations() * state.range(1));
  state.SetLabel(formula);
}

// Each formula is registered at 100000 and 1000000 records, which gives 16 runs per engine.
void args(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < static_cast<int>(formulas.size()); ++i) {
    b->Args({i, 100000});
    b->Args({i, 1000000});
  }
}

BENCHMARK(BM_trx)->Apply(args);
BENCHMARK(BM_muparser)->Apply(args);

}  // namespace

BENCHMARK_MAIN();
