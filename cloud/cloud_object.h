// A cloud data object: a JSON document read and written by path.
//
// This is the object's core: holding the document, copying it, loading it
// from JSON text and reading members as text, number or truth value. Paths
// are dotted member names ("params.qxtxt.ver"); texts are code page 936.
//
// Contract:
//  - Clone gives a new object, owned by the caller, that shares the
//    document's tree: a change through either object shows in both.
//  - Lookups never fail; they resolve their path with creation (a missing
//    member is added as null), and give "", 0 or false for anything that is
//    not of their kind: GetText only a JSON string, GetNumber only a JSON
//    number (an integer converted), GetBool only the literal true.
//  - An object and every clone of it are used by one thread at a time.
#pragma once

#include <memory>
#include <string_view>

#include "app/text/text.h"
#include "json/json_document.h"

namespace cloud {

class CloudObject {
 public:
  // An empty document, aclForCurrentUser off.
  CloudObject();

  std::unique_ptr<CloudObject> Clone() const;

  // Replaces the document by `text` read with loose keys (an unreadable text
  // leaves it without a root), keeping the top-level "className" it had.
  void LoadJsonText(std::string_view text);

  text::Text GetText(std::string_view path);
  double GetNumber(std::string_view path);
  bool GetBool(std::string_view path);

  json::JsonDocument& Data() { return data_; }
  bool AclForCurrentUser() const { return aclForCurrentUser_; }

 private:
  json::JsonDocument data_;
  bool aclForCurrentUser_ = false;
};

}  // namespace cloud
