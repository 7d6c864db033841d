// How the start's read of the options grows with the length of config.dat:
// the twenty options followed by 1,000 and by 10,000 lines that the program
// ignores. The read stops after the twentieth line, so both cost the same; a
// read that went through every line would cost ten times as much at 10,000
// lines, and one that grew with the square of the lines a hundred times.
// The ratio of the medians is printed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "app/core/modMain.h"
#include "app/trace/VbArray.h"
#include "platform/FileIO.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/qpm-bench-config-XXXXXX";
        if (!::mkdtemp(tmpl.data())) std::abort();
        // The debug log goes beside the options, as in a portable folder.
        modMain::SetAppPathForTests(tmpl);
        return tmpl;
    }();
    return folder;
}

std::string ConfigFile(std::int64_t lines) {
    const std::string path = Folder() + "/config" + std::to_string(lines) + ".dat";
    if (!std::filesystem::exists(path)) {
        std::string text;
        for (int i = 1; i <= 20; ++i) text += "option " + std::to_string(i) + "\r\n";
        for (std::int64_t i = 20; i < lines; ++i)
            text += "a line the program ignores, number " + std::to_string(i) + "\r\n";
        plat::ReplaceFile(path, text);
    }
    return path;
}

void BM_LoadConfig(benchmark::State& state) {
    const std::string path = ConfigFile(state.range(0));
    for (auto _ : state) {
        trace::VbArray<std::string> options(0, 0);
        modMain::LoadConfig(path, options);
        benchmark::DoNotOptimize(options);
    }
}
BENCHMARK(BM_LoadConfig)->Arg(1000)->Arg(10000)->Repetitions(7)->Unit(benchmark::kMicrosecond);

// Keeps the median processor time of each size and prints their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median") medians_[run.run_name.args] = run.GetAdjustedCPUTime();
    }
    void PrintRatio() const {
        const auto small = medians_.find("1000"), large = medians_.find("10000");
        if (small == medians_.end() || large == medians_.end() || small->second <= 0) return;
        std::printf("LoadConfig: 10,000 lines take %.2f times as long as 1,000 (linear: 10; bounded: about 1)\n",
                    large->second / small->second);
    }

private:
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    std::filesystem::remove_all(Folder());
    benchmark::Shutdown();
    return 0;
}
