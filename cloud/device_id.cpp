/*
 * Derives the device identifier as the MD5 hex digest of a disk serial, the processor
 * identification and an adapter address, joined in that order, each replaced by its own fixed
 * fallback text when it is empty.
 */
#include "cloud/device_id.h"

#include <string_view>
#include <vector>

#include "platform/digest.h"

namespace cloud {

namespace {

constexpr std::string_view kDiskFallback = "AAAAAAAA";
constexpr std::string_view kProcessorFallback = "BBBBBBBB";
constexpr std::string_view kAdapterFallback = "CCCCCCCC";
constexpr std::string_view kZeroAddress = "00-00-00-00-00-00";

// Not owned; while it is null, the system's facts are used.
platform::DeviceFacts* replaced_facts = nullptr;

text::Text DiskSerial(platform::DeviceFacts& facts) {
  // Drive 0 is tried first, then drive 1; the first non-empty serial wins.
  for (int drive : {0, 1}) {
    text::Text serial = facts.DriveSerial(drive);
    if (!serial.empty()) return serial;
  }
  return text::Text(kDiskFallback);
}

text::Text ProcessorIdentifier(platform::DeviceFacts& facts) {
  text::Text identifier = facts.ProcessorIdentification();
  return identifier.empty() ? text::Text(kProcessorFallback) : identifier;
}

// Only the first two adapters count; one missing from the list has no address.
text::Text AdapterAddress(platform::DeviceFacts& facts) {
  const std::vector<std::string> addresses = facts.AdapterAddresses();
  for (std::size_t i = 0; i < 2 && i < addresses.size(); ++i) {
    // An empty or all-zero address counts as absent.
    if (!addresses[i].empty() && addresses[i] != kZeroAddress) return addresses[i];
  }
  return text::Text(kAdapterFallback);
}

}  // namespace

text::Text ComputeDeviceId(platform::DeviceFacts& facts) {
  return platform::Md5Hex(DiskSerial(facts) + ProcessorIdentifier(facts) + AdapterAddress(facts));
}

text::Text ComputeDeviceId() { return ComputeDeviceId(DeviceFactsInUse()); }

void UseDeviceFacts(platform::DeviceFacts* facts) { replaced_facts = facts; }

platform::DeviceFacts& DeviceFactsInUse() {
  return replaced_facts != nullptr ? *replaced_facts : platform::SystemDeviceFacts();
}

}  // namespace cloud
