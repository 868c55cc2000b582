// A cloud data object: one object of the service's data classes, held as a
// JSON document whose top-level members are its fields, read and written by
// path, and saved, fetched and deleted under "/classes/".
//
// Reserved top-level members: "className" (the service class, kept inside
// the document), "objectId" ("" or absent before the first save),
// "createdAt" and "updatedAt" (the service's ISO 8601 times) and "ACL" (an
// access list, cloud_acl.h). Paths are dotted member names
// ("params.qxtxt.ver"); a "key" is one top-level member name. Texts are code
// page 936.
//
// Typed values the service knows, written as members:
//   pointer    {"__type":"Pointer","className":…,"objectId":…}
//   date       {"__type":"Date","iso":"2024-03-07T01:05:01.000Z"} (cloud_date.h)
//   file       {"__type":"File","name":…,"url":…}
//   increment  {"__op":"Increment","amount":<64-bit integer>}
//
// Contract:
//  - Clone and copies share the document's tree: a change through either
//    object shows in both. Results of the Get… operations that are objects
//    or files are new values owned by the caller.
//  - Lookups never fail; they resolve their path with creation (a missing
//    member is added as null), and give "", 0 or false for anything that is
//    not of their kind: GetText only a JSON string, GetNumber only a JSON
//    number (an integer converted), GetBool only the literal true.
//  - Save, Delete and Fetch send one request each through CloudRequest
//    (cloud_request.h), synchronously on the calling thread, and report
//    failure as false with the service's "error" text in errorText (an
//    exchange that got no reply leaves errorText as it was). Save, Delete
//    and Fetch read the reserved members without adding them, and a failed
//    one leaves the document exactly as it was.
//  - Texts read into the object (LoadJsonText, the replies of Save and
//    Fetch) nest at most kReplyDepth deep (cloud_request.h); a deeper one
//    reads as no text at all.
//  - An object and every clone of it are used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "text/text.h"
#include "cloud/cloud_date.h"
#include "json/json_document.h"

namespace cloud {

class CloudAcl;
class CloudFile;

class CloudObject {
 public:
  // An empty document without a root, aclForCurrentUser off: setters
  // change nothing until Create or LoadJsonText gives it one.
  CloudObject();

  std::unique_ptr<CloudObject> Clone() const;

  // Starts a new, empty object of `className`; with `aclForCurrentUser`,
  // Save gives the current user (CurrentUserId) read and write access.
  // Returns the flag.
  bool Create(std::string_view className, bool aclForCurrentUser = true);

  // Replaces the document by `text` read with loose keys (an unreadable text
  // leaves it without a root), keeping the top-level "className" it had.
  void LoadJsonText(std::string_view text);
  // The whole document, compact, texts escaped.
  text::Text ToJsonText();

  text::Text GetClassName();
  void SetClassName(std::string_view className);

  // Sends the object without its reserved members to the service: POST
  // "/classes/<class>" for a new object, PUT "/classes/<class>/<id>" for one
  // with an objectId. On success the reply is merged in (the new objectId and
  // createdAt, or updatedAt) and `objectId` receives the object's id. No
  // class ("" or "null"): "表名未指定", nothing sent.
  bool Save(text::Text& objectId, text::Text& errorText);
  // DELETE "/classes/<class>/<id>", the id being `objectId` or, when that is
  // "", the object's own (which then lands in `objectId`). No id: "ID不能为空",
  // nothing sent. The document is not changed.
  bool Delete(text::Text& objectId, text::Text& errorText);

  void SetText(std::string_view path, std::string_view text);
  void SetNumber(std::string_view path, double value);
  void SetBool(std::string_view path, bool value);
  // A pointer to `target` by its class name and objectId.
  void SetPointer(std::string_view key, CloudObject& target);
  void SetDate(std::string_view key, DateTime local);
  // The date of member `key`'s "iso"; kNoDate when it holds none.
  DateTime GetDate(std::string_view key);
  DateTime GetCreatedAt();
  DateTime GetUpdatedAt();

  text::Text GetText(std::string_view path);
  double GetNumber(std::string_view path);
  bool GetBool(std::string_view path);

  // A new object (aclForCurrentUser off) holding member `key` (the pointer's
  // className and objectId), so that Fetch on it loads the target.
  CloudObject GetPointer(std::string_view key);

  void SetObjectId(std::string_view objectId);
  text::Text GetObjectId();

  // A file value for `file`'s url; its "name" is the url's last segment
  // with percent escapes decoded, the name the service stores the file by.
  void SetFile(std::string_view key, const CloudFile& file);
  // A file with only its url set, from member `key`'s "url".
  CloudFile GetFile(std::string_view key);
  // Member "ACL" := the list's JSON.
  void SetAcl(CloudAcl& acl);
  // Member `key` := the value of `json`; false, and no change, when `json`
  // is not exactly one JSON value.
  bool SetJson(std::string_view key, std::string_view json);
  // Asks the service to add `amount` to the number in member `key`.
  void Increment(std::string_view key, std::int32_t amount);
  // Member `key` becomes an array (if it is not one) and gets the value at
  // its end.
  void AddNumber(std::string_view key, double value);
  void SetEmptyArray(std::string_view key);
  void AddText(std::string_view key, std::string_view text);

  // GET "/classes/<class>/<id>" merged into the document. No objectId:
  // false, nothing sent, errorText untouched.
  bool Fetch(text::Text& errorText);

  json::JsonDocument& Data() { return data_; }
  bool AclForCurrentUser() const { return aclForCurrentUser_; }

 private:
  void SetMemberOf(std::string_view key, const json::JsonDocument& value);

  json::JsonDocument data_;
  bool aclForCurrentUser_ = false;
};

// The id of the signed-in user, "" when nobody is: while it is set, Save of
// an object created with aclForCurrentUser gives that user read and write
// access. Process-wide; nothing in the tool sets it. One thread at a time.
text::Text& CurrentUserId();

}  // namespace cloud
