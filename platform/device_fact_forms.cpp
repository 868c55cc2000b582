#include "platform/device_fact_forms.h"

#include <algorithm>
#include <array>
#include <cstdio>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {

std::string CpuidProcessorIdentification() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax1, ebx1, ecx1, edx1, eax3, ebx3, ecx3, edx3;
  __cpuid(1, eax1, ebx1, ecx1, edx1);
  __cpuid(3, eax3, ebx3, ecx3, edx3);
  char text[36];
  std::snprintf(text, sizeof text, "%08X-%08X-%08X-%08X", edx1, eax1, edx3, ecx3);
  return text;
#else
  return "";
#endif
}

std::string AdapterAddressText(const unsigned char* bytes, std::size_t length) {
  if (length == 0) return "";
  std::array<unsigned char, 6> six{};
  std::copy_n(bytes, std::min(length, six.size()), six.begin());
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", six[0], six[1], six[2], six[3], six[4], six[5]);
  return text;
}

}  // namespace platform
