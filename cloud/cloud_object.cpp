/*
 * Implements a cloud data object as one JSON document in data_, whose top-level members are the
 * object's fields plus the reserved className, objectId, createdAt, updatedAt and ACL members.
 * Plain setters and getters go straight to data_ by path, while the typed helpers build small
 * objects tagged with "__type" and store them as top-level members. Save, Delete and Fetch build a
 * "/classes/<class>[/<id>]" path from the reserved members and send one request each through
 * CloudRequest. Save and Fetch merge a reply into data_ only after the request succeeded, and Save
 * puts className, createdAt and objectId back around that merge.
 */
#include "cloud/cloud_object.h"

#include "text/text_encoding.h"
#include "cloud/cloud_acl.h"
#include "cloud/cloud_file.h"
#include "cloud/cloud_request.h"
#include "platform/code_page.h"

namespace cloud {

namespace {

constexpr std::string_view kClassName = "className";
constexpr std::string_view kObjectId = "objectId";
constexpr std::string_view kCreatedAt = "createdAt";
constexpr std::string_view kUpdatedAt = "updatedAt";
// The empty path names the document's root in the calls that take a parent path and a member name.
constexpr std::string_view kRoot = "";

// The members the service keeps itself; they never go into a request body.
void RemoveReservedMembers(json::JsonDocument& document) {
  // Only root members are removed; a nested "objectId" or "className", such as the one inside a
  // pointer value, stays in place.
  for (std::string_view member : {kCreatedAt, kUpdatedAt, kObjectId, kClassName}) {
    document.RemoveMember(kRoot, member);
  }
}

// Reply bytes are UTF-8, and the document holds code page 936 text, so the body is converted
// before it is merged.
text::Text TextOfBody(const text::ByteArray& body) {
  return text::Utf8BytesToText(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
}

// Only reinterprets the characters as the unsigned bytes the request takes; the text's encoding is
// not changed here.
http::Bytes BytesOf(const std::string& text) {
  return http::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A top-level text read without adding the member when it is missing.
text::Text TextIfPresent(json::JsonDocument& document, std::string_view member) {
  return document.Exists(member) ? document.GetStringAt(member) : text::Text();
}

// "" and "null" both mean "none" for the class name and the id.
bool IsUnset(std::string_view value) { return value.empty() || value == "null"; }

// Starts one of the service's typed values: an object whose "__type" names the kind, to which the
// caller adds that kind's own members.
json::JsonDocument TypedValue(std::string_view type) {
  json::JsonDocument value = json::JsonDocument::NewObject();
  value.SetStringAt(std::string_view("__type"), type);
  return value;
}

// The list's JSON text is parsed into a document so that it becomes a nested object member rather
// than a string.
json::JsonDocument AclDocument(CloudAcl& acl) {
  json::JsonDocument document;
  document.ResetAndParse(acl.ToJsonText(), /*read=*/true);
  return document;
}

// Grants read and write to whatever id CurrentUserId holds at the moment of the call.
CloudAcl AclForCurrentUserId() {
  CloudAcl acl;
  acl.SetReadWriteForId(CurrentUserId());
  return acl;
}

}  // namespace

// A function-local static, so there is one process-wide text, empty until something assigns it.
text::Text& CurrentUserId() {
  static text::Text id;
  return id;
}

// Texts read into data_ get the same nesting bound that ReadReplyJson puts on replies.
CloudObject::CloudObject() { data_.SetDepthLimit(kReplyDepth); }

std::unique_ptr<CloudObject> CloudObject::Clone() const { return std::make_unique<CloudObject>(*this); }

bool CloudObject::Create(std::string_view className, bool aclForCurrentUser) {
  // The old content is discarded before an empty object becomes the root, so className ends up as
  // the only member.
  data_.DropRoot();
  data_.ResetAndParse(std::string_view("{}"), /*read=*/false);
  data_.SetStringAt(kClassName, className);
  aclForCurrentUser_ = aclForCurrentUser;
  // Returns the flag it was given, whatever the class name is.
  return aclForCurrentUser_;
}

void CloudObject::LoadJsonText(std::string_view text) {
  // Read before the document is replaced: a non-empty old class name then overrides any className
  // in `text`, while an empty one keeps the text's own, which is how a fresh object from
  // GetPointer picks up the pointer's class.
  const text::Text className = data_.GetStringAt(kClassName);
  data_.DropRoot();
  data_.ResetAndParse(std::string_view("{}"), /*read=*/false);
  data_.ParseLooseKeys(text);
  if (!className.empty()) data_.SetStringAt(kClassName, className);
}

text::Text CloudObject::ToJsonText() { return data_.ToText(kRoot, /*pretty=*/false, /*escape=*/true); }

text::Text CloudObject::GetClassName() { return data_.GetStringAt(kClassName); }

void CloudObject::SetClassName(std::string_view className) { data_.SetStringAt(kClassName, className); }

// The body is built from a copy, and the reserved members are read without
// adding them, so that a failed request leaves the document exactly as it
// was; only a success changes it.
bool CloudObject::Save(text::Text& objectId, text::Text& errorText) {
  // The ACL is sent only when a user is signed in and the object asked for it; with nobody signed
  // in, the flag has no effect.
  const bool withAcl = !CurrentUserId().empty() && aclForCurrentUser_;
  const text::Text className = TextIfPresent(data_, kClassName);
  // The caller's objectId is written before any check, so even a refused or failed save leaves the
  // object's current id (or "") in it.
  objectId = TextIfPresent(data_, kObjectId);
  if (IsUnset(className)) {
    errorText = platform::Utf8ToCp936("表名未指定");
    return false;
  }
  // An id of "" or "null" means a new object, which is a POST to the class; otherwise it is a PUT
  // to that id, e.g. class "Score" and id "a1b2" give "/classes/Score/a1b2".
  const bool isNew = IsUnset(objectId);
  // createdAt is set aside because the reserved members are removed before the merge, and an
  // update's reply carries only updatedAt.
  const text::Text created = isNew ? text::Text() : TextIfPresent(data_, kCreatedAt);
  const text::Text path = "/classes/" + className + (isNew ? text::Text() : "/" + objectId);

  json::JsonDocument body = data_.CloneAt(kRoot);
  CloudAcl acl = withAcl ? AclForCurrentUserId() : CloudAcl();
  // The ACL goes into the copy only; data_ receives the same list after a success.
  if (withAcl) body.SetMember(kRoot, "ACL", AclDocument(acl));
  // Runs after the ACL is added, so only the four reserved names leave the body and the ACL stays
  // in it.
  RemoveReservedMembers(body);
  // The document's texts are code page 936, but the body sent on the wire is UTF-8.
  const std::string bodyBytes = platform::Cp936ToUtf8(body.ToText(kRoot, /*pretty=*/false, /*escape=*/true));
  bool succeeded = false;
  const text::ByteArray reply =
      CloudRequest(path, isNew ? "POST" : "PUT", "", BytesOf(bodyBytes), succeeded, errorText);
  // CloudRequest has already set errorText, or left it alone when there was no reply; data_ is
  // still unchanged.
  if (!succeeded) return false;

  if (withAcl) SetAcl(acl);
  // The old reserved values go first, so that none remains where the reply gives no new one.
  RemoveReservedMembers(data_);
  data_.MergeText(kRoot, TextOfBody(reply), /*decode_unicode=*/false, /*add_missing=*/true);
  // Put back because the removal above dropped it and the reply does not carry it.
  data_.SetStringAt(kClassName, className);
  if (!created.empty()) data_.SetStringAt(kCreatedAt, created);
  // A new object takes its id from the reply; an update puts back the id it was sent to.
  if (isNew) {
    objectId = data_.GetStringAt(kObjectId);
  } else {
    data_.SetStringAt(kObjectId, objectId);
  }
  return true;
}

bool CloudObject::Delete(text::Text& objectId, text::Text& errorText) {
  const text::Text className = TextIfPresent(data_, kClassName);
  // An id the caller gives is used as it is; only an empty one falls back to the object's own,
  // which is then reported back through `objectId`.
  if (objectId.empty()) objectId = TextIfPresent(data_, kObjectId);
  if (objectId.empty()) {
    errorText = platform::Utf8ToCp936("ID不能为空");
    return false;
  }
  bool succeeded = false;
  // The reply body is dropped; only succeeded and errorText matter for a delete.
  CloudRequest("/classes/" + className + "/" + objectId, "DELETE", "", {}, succeeded, errorText);
  return succeeded;
}

void CloudObject::SetText(std::string_view path, std::string_view text) { data_.SetStringAt(path, text); }

void CloudObject::SetNumber(std::string_view path, double value) { data_.SetRealAt(path, value); }

void CloudObject::SetBool(std::string_view path, bool value) { data_.SetBoolAt(path, value); }

void CloudObject::SetMemberOf(std::string_view key, const json::JsonDocument& value) {
  data_.SetMember(kRoot, key, value);
}

void CloudObject::SetPointer(std::string_view key, CloudObject& target) {
  json::JsonDocument pointer = TypedValue("Pointer");
  // The target's class and id are read through its getters, which add those members to the target
  // as null when they are missing.
  pointer.SetStringAt(kClassName, target.GetClassName());
  pointer.SetStringAt(kObjectId, target.GetObjectId());
  SetMemberOf(key, pointer);
}

void CloudObject::SetDate(std::string_view key, DateTime local) {
  json::JsonDocument date = TypedValue("Date");
  date.SetStringAt(std::string_view("iso"), IsoTextOfDate(local));
  SetMemberOf(key, date);
}

DateTime CloudObject::GetDate(std::string_view key) {
  // GetMember resolves `key` with creation, so reading an absent date adds the member.
  return DateOfIsoText(data_.GetMember(kRoot, key).GetStringAt(std::string_view("iso")));
}

DateTime CloudObject::GetCreatedAt() { return DateOfIsoText(data_.GetStringAt(kCreatedAt)); }

DateTime CloudObject::GetUpdatedAt() { return DateOfIsoText(data_.GetStringAt(kUpdatedAt)); }

text::Text CloudObject::GetText(std::string_view path) { return data_.GetStringAt(path); }

double CloudObject::GetNumber(std::string_view path) { return data_.GetRealAt(path); }

bool CloudObject::GetBool(std::string_view path) { return data_.GetBoolAt(path); }

CloudObject CloudObject::GetPointer(std::string_view key) {
  CloudObject target;
  // The member is written out and read back, so the new object holds its own separate document; it
  // has no class yet, so the pointer's className is kept.
  target.LoadJsonText(data_.GetMember(kRoot, key).ToText(kRoot, /*pretty=*/false, /*escape=*/true));
  return target;
}

void CloudObject::SetObjectId(std::string_view objectId) { data_.SetStringAt(kObjectId, objectId); }

text::Text CloudObject::GetObjectId() { return data_.GetStringAt(kObjectId); }

void CloudObject::SetFile(std::string_view key, const CloudFile& file) {
  const text::Text url = file.GetUrl();
  // The name is the percent-decoded text after the last slash, e.g. ".../abc%20d.png" gives "abc
  // d.png"; a url with no slash gives an empty name.
  const size_t slash = url.rfind('/');
  json::JsonDocument value = TypedValue("File");
  value.SetStringAt(std::string_view("name"),
                    slash == text::Text::npos ? text::Text() : PercentDecode(std::string_view(url).substr(slash + 1)));
  value.SetStringAt(std::string_view("url"), url);
  SetMemberOf(key, value);
}

CloudFile CloudObject::GetFile(std::string_view key) {
  CloudFile file;
  file.SetUrl(data_.GetMember(kRoot, key).GetStringAt(std::string_view("url")));
  return file;
}

void CloudObject::SetAcl(CloudAcl& acl) { SetMemberOf("ACL", AclDocument(acl)); }

// Read as the one element of an array, so that a scalar reads too and a
// text that is not exactly one value is told apart.
bool CloudObject::SetJson(std::string_view key, std::string_view json) {
  json::JsonDocument holder;
  // For example, "5" becomes "[5]", which has one element and is accepted, while "1,2" gives two
  // elements and "" gives none, so both are refused.
  if (!holder.ResetAndParse("[" + text::Text(json) + "]", /*read=*/true) || holder.CountAt(kRoot) != 1) {
    return false;
  }
  SetMemberOf(key, holder.GetElement(kRoot, 0));
  return true;
}

void CloudObject::Increment(std::string_view key, std::int32_t amount) {
  const text::Text member(key);
  // Two dotted paths build the member as {"__op":"Increment","amount":n}, with the 32-bit amount
  // widened to the document's 64-bit integer.
  data_.SetStringAt(member + ".__op", "Increment");
  data_.SetIntegerAt(member + ".amount", std::int64_t{amount});
}

void CloudObject::AddNumber(std::string_view key, double value) {
  data_.GetMember(kRoot, key).Append(kRoot, json::JsonDocument::NewReal(value));
}

void CloudObject::SetEmptyArray(std::string_view key) { SetMemberOf(key, json::JsonDocument::NewArray()); }

void CloudObject::AddText(std::string_view key, std::string_view text) {
  data_.GetMember(kRoot, key).Append(kRoot, json::JsonDocument::NewString(text));
}

bool CloudObject::Fetch(text::Text& errorText) {
  // Without an id nothing is sent and errorText keeps the caller's value.
  const text::Text objectId = TextIfPresent(data_, kObjectId);
  if (objectId.empty()) return false;
  bool succeeded = false;
  const text::ByteArray reply = CloudRequest("/classes/" + TextIfPresent(data_, kClassName) + "/" + objectId, "GET",
                                             "", {}, succeeded, errorText);
  // The reply is merged into the current document instead of replacing it; after a failure data_
  // is untouched.
  if (succeeded) data_.MergeText(kRoot, TextOfBody(reply), /*decode_unicode=*/false, /*add_missing=*/true);
  return succeeded;
}

}  // namespace cloud
