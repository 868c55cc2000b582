// Giving the memory of bytes that will not be read again back to the system
// while their allocation stays in use.
//
// A job that copies a large text into another structure piece by piece can
// release the pages behind it, so that the text and its copy are not held
// in full at the same time.
//
// Contract: ReleasePages(begin, end) gives back the whole pages that lie in
// [begin, end) and returns the end of the last page given back (`begin`
// when there was none), so that the next call can start there. The bytes in
// those pages become unspecified; the allocation stays valid, may be written
// again (which takes memory again) and is freed as usual. The range must lie
// in one allocation of the caller's. Nothing is reported: where the system
// declines, the memory simply stays in use. Any thread.
#pragma once

namespace platform {

char* ReleasePages(char* begin, char* end);

}  // namespace platform
