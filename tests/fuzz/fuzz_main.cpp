// zuvan_fuzz: throws randomly mutated inputs at one of the readers of outside input.
//
//   zuvan_fuzz TARGET CORPUS_FOLDER [--runs N] [--seconds S] [--seed N]
//
// Starts from the files in CORPUS_FOLDER and mutates them (bit flips, cut and repeated
// stretches, splices of two inputs, the target's dictionary tokens); inputs that got past
// the reader's first layer join the pool. It stops after N runs or S seconds, whichever comes
// first. A finding (a broken promise, an exception, or a sanitizer report in a sanitizer
// build) is written to "fuzz-finding-TARGET" in the working folder and ends the run with 1.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

using zuvan::fuzz::Target;

std::string g_current;  // the input being read, kept for a sanitizer's report
std::string g_finding_path;
constexpr std::size_t kPoolSize = 4096;

void save_current() {
  std::ofstream(g_finding_path, std::ios::binary) << g_current;
}

class Mutator {
 public:
  Mutator(std::uint64_t seed, const Target& target) : random_(seed), target_(target) {}

  std::string mutate(const std::vector<std::string>& pool) {
    std::string input = pick(pool);
    const int rounds = 1 + static_cast<int>(below(4));
    for (int i = 0; i < rounds; ++i)
      step(input, pool);
    if (input.size() > kMaxInput) input.resize(kMaxInput);
    return input;
  }

  std::size_t below(std::size_t n) { return n == 0 ? 0 : random_() % n; }

 private:
  static constexpr std::size_t kMaxInput = 1 << 16;

  const std::string& pick(const std::vector<std::string>& pool) { return pool[below(pool.size())]; }

  void step(std::string& input, const std::vector<std::string>& pool) {
    const std::size_t at = below(input.size() + 1);
    switch (below(7)) {
      case 0:  // flip a bit
        if (!input.empty()) input[at % input.size()] ^= static_cast<char>(1 << below(8));
        break;
      case 1:  // a random byte
        input.insert(input.begin() + static_cast<long>(at), static_cast<char>(below(256)));
        break;
      case 2: {  // cut a stretch
        const std::size_t n =
            below(std::min<std::size_t>(input.size() - std::min(at, input.size()), 64) + 1);
        input.erase(std::min(at, input.size()), n);
        break;
      }
      case 3: {  // repeat a stretch
        if (input.empty()) break;
        const std::size_t from = below(input.size());
        const std::string stretch = input.substr(from, below(32) + 1);
        input.insert(std::min(at, input.size()), stretch);
        break;
      }
      case 4: {  // splice in a piece of another input
        const std::string& other = pick(pool);
        if (other.empty()) break;
        const std::size_t from = below(other.size());
        input.insert(std::min(at, input.size()), other.substr(from, below(256) + 1));
        break;
      }
      default: {  // a dictionary token
        const auto& words = target_.dictionary;
        if (!words.empty()) input.insert(std::min(at, input.size()), words[below(words.size())]);
        break;
      }
    }
  }

  std::mt19937_64 random_;
  const Target& target_;
};

std::vector<std::string> read_corpus(const std::filesystem::path& folder) {
  std::vector<std::string> pool;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    pool.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return pool;
}

int usage() {
  std::fprintf(stderr,
               "usage: zuvan_fuzz TARGET CORPUS_FOLDER [--runs N] [--seconds S] [--seed N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string name = argv[1];
  const Target* target = nullptr;
  for (const auto& t : zuvan::fuzz::targets()) {
    if (t.name == name) target = &t;
  }
  if (target == nullptr) return usage();
  std::uint64_t runs = 20000;
  double seconds = 0;
  std::uint64_t seed = 1;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--runs") {
      runs = std::stoull(argv[i + 1]);
    } else if (option == "--seconds") {
      seconds = std::stod(argv[i + 1]);
      runs = UINT64_MAX;
    } else if (option == "--seed") {
      seed = std::stoull(argv[i + 1]);
    } else {
      return usage();
    }
  }
  std::vector<std::string> pool = read_corpus(argv[2]);
  if (pool.empty()) {
    std::fprintf(stderr, "zuvan_fuzz: no inputs in %s\n", argv[2]);
    return 2;
  }
  g_finding_path = "fuzz-finding-" + name;
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(save_current);
#endif

  // Reads one input; false (after reporting) when it broke a promise.
  const auto run_one = [&](const std::string& input) -> std::optional<bool> {
    g_current = input;
    try {
      return target->run(g_current);
    } catch (const std::exception& e) {
      save_current();
      std::fprintf(stderr, "zuvan_fuzz %s: %s (input saved to %s)\n", name.c_str(), e.what(),
                   g_finding_path.c_str());
      return std::nullopt;
    }
  };
  const std::size_t seeds = pool.size();
  for (std::size_t i = 0; i < seeds; ++i) {
    if (!run_one(pool[i])) return 1;
  }
  Mutator mutator(seed, *target);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::uint64_t done = 0;
  for (; done < runs; ++done) {
    if (seconds > 0 && (done & 255) == 0 && std::chrono::steady_clock::now() >= until) break;
    std::string input = mutator.mutate(pool);
    const auto deep = run_one(input);
    if (!deep) return 1;
    if (!*deep) continue;
    // A full pool keeps the files it started from and replaces one of the others now and then.
    if (pool.size() < kPoolSize) {
      pool.push_back(std::move(input));
    } else if (mutator.below(16) == 0) {
      pool[seeds + mutator.below(pool.size() - seeds)] = std::move(input);
    }
  }
  std::printf("zuvan_fuzz %s: %llu inputs, nothing found (pool of %zu)\n", name.c_str(),
              static_cast<unsigned long long>(done), pool.size());
  return 0;
}
