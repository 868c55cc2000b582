/*
 * Keeps an access list as a JSON tree and writes it out as compact JSON. Every setter goes through
 * Allow, which sets one truth value under a user id or "*".
 */
#include "cloud/cloud_acl.h"

#include "cloud/cloud_object.h"

namespace cloud {

namespace {

constexpr std::string_view kPublic = "*";

}  // namespace

CloudAcl::CloudAcl() { data_.ResetAndParse(std::string_view("{}"), /*read=*/false); }

void CloudAcl::Allow(std::string_view id, std::string_view access, bool allowed) {
  // The path "id.access" sets, for example, {"u1":{"read":true}}.
  data_.SetBoolAt(text::Text(id) + "." + text::Text(access), allowed);
}

void CloudAcl::SetReadWrite(CloudObject& user) { SetReadWriteForId(user.GetObjectId()); }

void CloudAcl::SetReadWriteForId(std::string_view userId) {
  // Write is set before read, so a new user's member lists "write" first.
  Allow(userId, "write", true);
  Allow(userId, "read", true);
}

void CloudAcl::SetPublicRead(bool allowed) { Allow(kPublic, "read", allowed); }

void CloudAcl::SetPublicWrite(bool allowed) { Allow(kPublic, "write", allowed); }

void CloudAcl::SetRead(CloudObject& user, bool allowed) { Allow(user.GetObjectId(), "read", allowed); }

void CloudAcl::SetWrite(CloudObject& user, bool allowed) { Allow(user.GetObjectId(), "write", allowed); }

text::Text CloudAcl::ToJsonText() { return data_.ToText(std::string_view(""), /*pretty=*/false, /*escape=*/true); }

}  // namespace cloud
