// How long one world tick takes: the game's own step (stepPlayfield) with a
// full stream of 1000 particles, the 500 rocks, two formations gathering and
// 0, 5 or 20 masses, and how many heap allocations it makes.
// Headless: the sprite ids are filled by hand, so no GL context is needed.

#include <benchmark/benchmark.h>

#include "bench/allocation_counter.h"
#include "bench/play_state.h"

namespace {

void worldTick(benchmark::State& state)
{
    bench::countNewsOnThisThread();
    spriteBank = handFilledSpriteBank();
    bench::buildPlayState(static_cast<int>(state.range(0)));
    const auto snapshot = bench::PlayStateSnapshot::take();
    const double particles = static_cast<double>(particleField->positions.size());
    const double masses = static_cast<double>(particleField->masses.size());
    const double recruited = bench::recruitedRocks();
    bench::AllocationCount allocations;
    int ticksSinceRestore = 0;
    for (auto _ : state) {
        if (ticksSinceRestore == bench::ticksPerRestore) {
            state.PauseTiming();
            snapshot.restore();
            ticksSinceRestore = 0;
            state.ResumeTiming();
        }
        const auto before = bench::allocationsSoFar();
        bench::tick();
        const auto made = bench::allocationsSoFar() - before;
        allocations.news += made.news;
        allocations.mallocs += made.mallocs;
        ++ticksSinceRestore;
    }
    using benchmark::Counter;
    state.counters["particles"] = particles;
    state.counters["rocks"] = static_cast<double>(rockField->rockCount());
    state.counters["recruited"] = recruited;
    state.counters["masses"] = masses;
    if (masses > 0)
        state.counters["per_pair"] =
            Counter(particles * masses, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["news_per_tick"] =
        Counter(static_cast<double>(allocations.news), Counter::kAvgIterations);
    state.counters["mallocs_per_tick"] =
        Counter(static_cast<double>(allocations.mallocs), Counter::kAvgIterations);
    releasePlayfield();
}

}  // namespace

BENCHMARK(worldTick)->ArgName("masses")->Arg(0)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);
