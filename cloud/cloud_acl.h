// An access list in the cloud service's form: which users, and whether
// everybody ("*"), may read and write an object.
//
// Its JSON form has one member per user id and one member "*", each an
// object with the truth values "read" and "write" in the order they were
// first set: {"u1":{"write":true,"read":true},"*":{"read":true}}.
// CloudObject::SetAcl stores it in the object's "ACL" member.
//
// Contract: a new list is an empty object. A copy shares the list's tree
// (a change through either shows in both). Ids are code page 936 texts used
// as member names as they are. A list and its copies are used by one thread
// at a time. Nothing fails.
#pragma once

#include <string_view>

#include "text/text.h"
#include "json/json_document.h"

namespace cloud {

class CloudObject;

class CloudAcl {
 public:
  CloudAcl();

  // A user is a CloudObject of the service's user class; its objectId is
  // the id (a user without one is entered under "").
  void SetReadWrite(CloudObject& user);
  void SetReadWriteForId(std::string_view userId);
  void SetPublicRead(bool allowed);
  void SetPublicWrite(bool allowed);
  void SetRead(CloudObject& user, bool allowed);
  void SetWrite(CloudObject& user, bool allowed);

  // Compact, texts escaped.
  text::Text ToJsonText();

 private:
  void Allow(std::string_view id, std::string_view access, bool allowed);

  json::JsonDocument data_;
};

}  // namespace cloud
