// The hardware facts behind the machine's device identifier.
//
// DeviceFacts is the interface the identifier is computed from, so that tests
// can put a machine of their own in its place; SystemDeviceFacts() reads this
// machine. Every query runs synchronously, never throws, and reports what it
// cannot read as "" (or, for the adapters, leaves the adapter out or gives it
// an empty address). Texts are ASCII. Any thread may call the queries.
//
// The forms are fixed, because the service has seen identifiers made of them:
//  - DriveSerial(n): the serial number from the ATA identification data of
//    physical drive n (words 10 to 19 in reading order, trimmed), "" when
//    that cannot be read (without the rights to open the raw drive, say);
//  - ProcessorIdentification(): "%08X-%08X-%08X-%08X" of EDX and EAX of CPUID
//    leaf 1 and EDX and ECX of leaf 3, or "" without CPUID;
//  - AdapterAddresses(): one "%02X-%02X-%02X-%02X-%02X-%02X" per adapter, in
//    the order of the system's enumeration.
#pragma once

#include <string>
#include <vector>

namespace platform {

class DeviceFacts {
 public:
  virtual ~DeviceFacts() = default;
  virtual std::string DriveSerial(int drive) = 0;
  virtual std::string ProcessorIdentification() = 0;
  virtual std::vector<std::string> AdapterAddresses() = 0;
};

// This machine's facts. The object lives as long as the process; the caller
// does not own it.
DeviceFacts& SystemDeviceFacts();

}  // namespace platform
