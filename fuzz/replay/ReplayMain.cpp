// Replays files through a fuzz target without libFuzzer, so that the normal build and CTest
// run every seed and every input that once crashed a target.
//   fuzz_replay <target> <file or folder>...
// Each input is also held to a bound of time and of memory: an input that costs more than any
// input of a reader should (a few bytes that ask for a huge picture, a loop that never ends)
// fails the replay by name, as a crash would.
#include "FuzzTargets.h"
#include "fuzz/replay/InputMemory.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The seeds and the inputs kept in the corpora are small: none needs more than a fax page's
// worth of memory, while a few bytes that make a reader allocate a picture beyond the image
// layer's limits (its readers' own bound is 256 MB) take more.
constexpr long kMaxInputGrowthKB = 160L * 1024;
// A bound for a loaded machine under the sanitizers, not a speed figure.
constexpr double kMaxInputSeconds = 30.0;

int replayFile(const FuzzTarget &target, const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    InputMemory memory;
    static bool told = false;
    if (!memory.Start() && !told) {
        std::fprintf(stderr,
                     "the peak of memory cannot be set back: each input is held to the bound "
                     "above the peak of those before it\n");
        told = true;
    }
    const auto start = std::chrono::steady_clock::now();
    target.run(bytes.data(), bytes.size());
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long growth = memory.GrowthKB();
    if (growth > kMaxInputGrowthKB || seconds > kMaxInputSeconds) {
        std::fprintf(stderr,
                     "%s: %.1f s, peak memory up %ld MB: past the bound of one input\n",
                     path.c_str(),
                     seconds,
                     growth / 1024);
        return 1;
    }
    return 0;
}

const FuzzTarget *findTarget(const char *name)
{
    for (size_t i = 0; i < kFuzzTargetCount; ++i) {
        if (std::strcmp(kFuzzTargets[i].name, name) == 0)
            return &kFuzzTargets[i];
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    const FuzzTarget *target = argc > 1 ? findTarget(argv[1]) : nullptr;
    if (!target) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <file or folder>...\ntargets:");
        for (size_t i = 0; i < kFuzzTargetCount; ++i)
            std::fprintf(stderr, " %s", kFuzzTargets[i].name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    int failures = 0;
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto &entry : std::filesystem::recursive_directory_iterator(arg)) {
                if (entry.is_regular_file()) {
                    failures += replayFile(*target, entry.path());
                    ++count;
                }
            }
        } else {
            failures += replayFile(*target, arg);
            ++count;
        }
    }
    std::printf("replayed %d inputs\n", count);
    return failures == 0 ? 0 : 1;
}
