// A machine of the test's own making for the device identifier, put in place
// of this machine's for as long as the object lives.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cloud/device_id.h"
#include "platform/device_facts.h"

namespace cloud_test {

class FakeDeviceFacts : public platform::DeviceFacts {
 public:
  FakeDeviceFacts() { cloud::UseDeviceFacts(this); }
  ~FakeDeviceFacts() override { cloud::UseDeviceFacts(nullptr); }
  FakeDeviceFacts(const FakeDeviceFacts&) = delete;
  FakeDeviceFacts& operator=(const FakeDeviceFacts&) = delete;

  std::string DriveSerial(int drive) override {
    ++queries;
    auto found = drives.find(drive);
    return found == drives.end() ? "" : found->second;
  }
  std::string ProcessorIdentification() override { return processor; }
  std::vector<std::string> AdapterAddresses() override { return adapters; }

  std::map<int, std::string> drives;
  std::string processor;
  std::vector<std::string> adapters;
  int queries = 0;  // drive queries, to see how often the identifier was computed
};

}  // namespace cloud_test
