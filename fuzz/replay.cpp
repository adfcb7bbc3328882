// Runs fuzz inputs as an ordinary program: every file of the folders named (in name order),
// or the files named, once through LLVMFuzzerTestOneInput. A failed property aborts, and a
// sanitizer build reports what the input did wrong. Prints how many inputs ran and the slowest.
// Usage: fuzz_replay_<target> DIR_OR_FILE...   (a missing folder counts as empty)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path p = argv[i];
    if (fs::is_directory(p)) {
      std::vector<fs::path> files;
      for (const auto& e : fs::directory_iterator(p))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      inputs.insert(inputs.end(), files.begin(), files.end());
    } else if (fs::is_regular_file(p)) {
      inputs.push_back(p);
    } else {
      std::fprintf(stderr, "%s: no such folder or file, skipped\n", argv[i]);
    }
  }
  LLVMFuzzerInitialize(&argc, &argv);

  double slowest_ms = 0;
  fs::path slowest;
  for (const fs::path& p : inputs) {
    std::ifstream in(p, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    std::fprintf(stderr, "%s\n", p.c_str());
    const auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (took.count() >= slowest_ms) {
      slowest_ms = took.count();
      slowest = p;
    }
  }
  std::fprintf(stderr, "replayed %zu inputs; slowest %.1f ms (%s)\n", inputs.size(), slowest_ms,
               slowest.c_str());
  return 0;
}
