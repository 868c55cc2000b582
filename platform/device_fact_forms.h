// The fixed text forms of the device facts, shared by every system's
// queries (device_facts.h): the processor identification from CPUID and a
// hardware address. Internal to platform/. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// "%08X-%08X-%08X-%08X" of EDX and EAX of CPUID leaf 1 and EDX and ECX of
// leaf 3; "" on processors without CPUID.
std::string CpuidProcessorIdentification();

// "%02X-%02X-%02X-%02X-%02X-%02X" over the first six bytes (zeros where the
// address is shorter); "" for an address of no bytes.
std::string AdapterAddressText(const unsigned char* bytes, std::size_t length);

}  // namespace platform
