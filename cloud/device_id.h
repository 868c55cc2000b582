// The machine's identifier for the cloud service (the "uuid" header).
//
// ComputeDeviceId digests a drive serial, the processor's identification and
// a network adapter's hardware address, each replaced by a fixed fallback
// text when it cannot be read, into 32 lower-case hexadecimal digits. It
// never fails and keeps no state; CloudRequest caches its result.
//
// The facts come from DeviceFactsInUse(): this machine's, unless a test has
// put other facts in their place with UseDeviceFacts (the caller keeps
// ownership; nullptr goes back to this machine's). Not thread-safe against
// UseDeviceFacts; ComputeDeviceId itself may run on any thread.
#pragma once

#include "text/text.h"
#include "platform/device_facts.h"

namespace cloud {

text::Text ComputeDeviceId(platform::DeviceFacts& facts);
text::Text ComputeDeviceId();

void UseDeviceFacts(platform::DeviceFacts* facts);
platform::DeviceFacts& DeviceFactsInUse();

}  // namespace cloud
