// The generated record texts of the benchmarks (bench_support.h); portable,
// so that the Windows benchmarks use the same inputs.
#include <algorithm>
#include <cstdio>
#include <random>

#include "bench/support/bench_support.h"
#include "platform/code_page.h"

namespace bench {
namespace {

// Twelve words are built once: six Chinese ones converted to code page 936 so the records carry
// its bytes, and six ASCII ones.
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
  // A field is a word followed by a number below 100000, such as "alpha4321".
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

// A line of four fields keyed by `key`.
void AppendMergeLine(std::string& out, uint64_t key, std::mt19937_64& random) {
  out += std::to_string(key);
  for (int f = 1; f < 4; ++f) {
    out += "----";
    AppendField(out, random);
  }
  out += "\r\n";
}

MergeInputs MakeMergeInputs(size_t lines, uint64_t seed) {
  std::mt19937_64 random(seed);
  MergeInputs inputs;
  for (size_t i = 0; i < lines; ++i) {
    // Both texts draw from one generator in turn, so the seed fixes the output. With 4 lines, text
    // 2 has keys 1000000000, 1000000002, 1000000004 and 1000000006, while text 1 has 1000000000 to
    // 1000000003; only its even keys occur in text 2.
    AppendMergeLine(inputs.text2, 1000000000 + 2 * i, random);  // even keys
    AppendMergeLine(inputs.text1, 1000000000 + i, random);      // half of them even
  }
  return inputs;
}

void WriteMergeInputs(const std::string& text1_path, size_t text1_lines, const std::string& text2_path,
                      size_t text2_lines, uint64_t seed) {
  constexpr size_t kPiece = 1000000;
  std::mt19937_64 random(seed);
  std::FILE* text1 = std::fopen(text1_path.c_str(), "wb");
  std::FILE* text2 = std::fopen(text2_path.c_str(), "wb");
  // The stride spreads text 1's keys over text 2's range. With text2_lines 10 and text1_lines 4:
  // 20 / 4 = 5, halved to 2 and doubled to 4. Text 1's keys end in 00, 05, 08 and 13, while text
  // 2's end in 00 to 18.
  const uint64_t stride = std::max<uint64_t>(1, 2 * text2_lines / std::max<size_t>(text1_lines, 1) / 2 * 2);
  std::string out;
  for (size_t i = 0; i < text2_lines;) {
    out.clear();
    // At most one million lines are built before each write, which bounds memory. Text 2 is
    // written whole before text 1, so the draws differ from MakeMergeInputs' for the same seed.
    for (size_t end = std::min(text2_lines, i + kPiece); i < end; ++i) AppendMergeLine(out, 1000000000 + 2 * i, random);
    std::fwrite(out.data(), 1, out.size(), text2);
  }
  for (size_t i = 0; i < text1_lines;) {
    out.clear();
    for (size_t end = std::min(text1_lines, i + kPiece); i < end; ++i) {
      AppendMergeLine(out, 1000000000 + i * stride + i % 2, random);  // odd keys are in no line of text 2
    }
    std::fwrite(out.data(), 1, out.size(), text1);
  }
  std::fclose(text1);
  std::fclose(text2);
}

}  // namespace bench
