// Runs a benchmark's measurement in a child process of its own, so nothing an earlier benchmark
// left in the process (the toolkit's static facades, Bullet's globals, grown static lists, the
// heap) reaches its figures. The child times its iterations and fills the counters; the parent
// hands them to Google Benchmark, so register the benchmark with UseManualTime(). Callgrind
// follows the child into a file of its own (callgrind.out.<child's pid>).
#pragma once

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>

struct IsolatedRun {
    int64_t iterations = 0;
    std::map<std::string, double> counters;

    // Times the iterations; call it once, around the timed loop only.
    template <typename Body>
    void Time(Body&& body) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        body();
        _cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        _seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // The measurement cannot be made (no display, say); the parent reports the benchmark skipped.
    void Skip(std::string why) { _skipped = std::move(why); }

private:
    friend void RunIsolated(benchmark::State&, const std::function<void(IsolatedRun&)>&);
    double _seconds = 0, _cpuSeconds = 0;
    std::string _skipped;
};

inline void RunIsolated(benchmark::State& state, const std::function<void(IsolatedRun&)>& measure) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        state.SkipWithError("no pipe for the measuring process");
        return;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        IsolatedRun run;
        run.iterations = static_cast<int64_t>(state.max_iterations);
        measure(run);
        std::ostringstream out;
        out.precision(17);
        if (!run._skipped.empty()) out << "skipped " << run._skipped << "\n";
        out << "seconds " << run._seconds << "\ncpu_seconds " << run._cpuSeconds << "\n";
        for (const auto& [name, value] : run.counters) out << name << " " << value << "\n";
        const std::string text = out.str();
        for (size_t written = 0; written < text.size();) {
            const ssize_t n = ::write(pipeEnds[1], text.data() + written, text.size() - written);
            if (n <= 0) ::_exit(2);
            written += static_cast<size_t>(n);
        }
        ::_exit(0);  // no exit handlers: they belong to the parent
    }
    ::close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        state.SkipWithError("the measuring process failed");
        return;
    }
    if (text.rfind("skipped ", 0) == 0) {
        state.SkipWithError(text.substr(8, text.find('\n') - 8).c_str());
        return;
    }
    std::istringstream in(text);
    std::map<std::string, double> values;
    std::string name;
    for (double value; in >> name >> value;) values[name] = value;
    const double perIteration = values["seconds"] / static_cast<double>(state.max_iterations);
    for (auto _ : state) state.SetIterationTime(perIteration);
    state.counters["cpu_us"] = values["cpu_seconds"] / static_cast<double>(state.max_iterations) * 1e6;
    values.erase("seconds");
    values.erase("cpu_seconds");
    for (const auto& [counter, value] : values) state.counters[counter] = value;
}
