// The partner lines of a merge whose text 2 does not fit in memory, worked
// out part by part through temporary files.
//
// Text 1's keys and text 2's lines are spread over parts by their keys (a
// line with an empty key is never a partner, and a text-1 line with an
// empty key is never looked up: neither goes anywhere; nor does a text-2
// line whose key a filter of text 1's keys knows to be none of them). Each part's lines
// are then indexed on their own (KeyedLines) and answer the part's keys in
// order; a part still too large for its memory is spread again, with
// another hash, and its answers gathered back in the order of its keys.
// Last, PartnersOf walks text 1 again block by block and takes each key's
// answer from its part, in order: the partners of the block's lines, for
// the job (jobs::MergeTextsWith). As a key lies in one part together with
// every text-2 line of that key, and each part keeps the order of the
// lines, the later of two lines with a key is still its partner, and the
// output is the window's.
//
// Memory: one part's index at a time (within `part_bytes`; a part that
// spreading no longer divides, a few keys with many lines, is indexed by the
// last line of each key alone) and the files' buffers. Disk: text 2's lines with keys,
// text 1's keys and one answer a key, at most, all at once. The files are
// platform::TemporaryFile: gone however the process ends.
//
// Contract: one thread at a time (PartnersOf in the order of the blocks).
// Failures are results: Make gives nothing and says what failed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/merge_texts.h"
#include "text/text.h"
#include "batch/input_blocks.h"
#include "batch/record_file.h"

namespace batch {

struct PartitionSettings {
  std::string folder;   // of the temporary files
  uint64_t part_bytes;  // what one part's index may take (KeyedLines::BytesFor)
  text::Text separator;  // the old separator, code page 936
  // Called now and then with the share of the work done, 0 to 100.
  std::function<void(int percent)> progress;
};

struct PartitionFailure {
  enum Where { kTemporaryFiles, kText1, kText2 } where;
  int error;  // the system's error number
};

class PartitionedPartners {
 public:
  // The sizes of the two texts (ReadsAsBoxText counts the lines), which
  // size the parts and the progress.
  struct Sizes {
    uint64_t text2_bytes, text2_lines, text1_bytes, text1_lines;
  };

  // Reads `text1` and `text2` through (each once, then Finish) and works
  // out the partners of every key.
  static std::unique_ptr<PartitionedPartners> Make(InputBlocks& text2, InputBlocks& text1, const Sizes& sizes,
                                                   const PartitionSettings& settings, PartitionFailure* failure);

  // The partners of the lines of the next block of text 1, a box's text.
  // Nothing when an answer file could not be read (error() tells).
  std::unique_ptr<jobs::PartnerLines> PartnersOf(std::string_view block);
  int error() const { return error_; }

 private:
  PartitionedPartners(text::Text separator, std::vector<RecordFile> answers)
      : separator_(std::move(separator)), answers_(std::move(answers)) {}

  const text::Text separator_;
  std::vector<RecordFile> answers_;  // of each part, in the order of its keys
  int error_ = 0;
};

}  // namespace batch
