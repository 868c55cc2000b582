// The generated record texts of the benchmarks (bench_support.h); portable,
// so that the Windows benchmarks use the same inputs.
#include <random>

#include "bench/support/bench_support.h"
#include "platform/code_page.h"

namespace bench {
namespace {

const std::vector<std::string>& Words() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    for (const char* utf8 : {"人脸", "违规业务", "测试", "账号", "穹溪", "文本"}) w.push_back(platform::Utf8ToCp936(utf8));
    for (const char* ascii : {"alpha", "2020/01/24", "21:45:27", "x9f3k2", "13800138000", "ok"}) w.push_back(ascii);
    return w;
  }();
  return words;
}

void AppendField(std::string& out, std::mt19937_64& random) {
  const auto& words = Words();
  out += words[random() % words.size()];
  out += std::to_string(random() % 100000);
}

}  // namespace

std::string MakeRecords(size_t lines, int fields, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::string out;
  out.reserve(lines * fields * 10);
  for (size_t i = 0; i < lines; ++i) {
    for (int f = 0; f < fields; ++f) {
      if (f) out += "----";
      AppendField(out, random);
    }
    out += "\r\n";
  }
  return out;
}

MergeInputs MakeMergeInputs(size_t lines, uint64_t seed) {
  std::mt19937_64 random(seed);
  MergeInputs inputs;
  auto append_line = [&](std::string& out, uint64_t key) {
    out += std::to_string(key);
    for (int f = 1; f < 4; ++f) {
      out += "----";
      AppendField(out, random);
    }
    out += "\r\n";
  };
  for (size_t i = 0; i < lines; ++i) {
    append_line(inputs.text2, 1000000000 + 2 * i);        // even keys
    append_line(inputs.text1, 1000000000 + i);            // half of them even
  }
  return inputs;
}

}  // namespace bench
