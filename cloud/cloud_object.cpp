#include "cloud/cloud_object.h"

namespace cloud {

namespace {

constexpr std::string_view kClassName = "className";

}  // namespace

CloudObject::CloudObject() = default;

std::unique_ptr<CloudObject> CloudObject::Clone() const { return std::make_unique<CloudObject>(*this); }

void CloudObject::LoadJsonText(std::string_view text) {
  const text::Text className = data_.GetStringAt(kClassName);
  data_.DropRoot();
  data_.ResetAndParse(std::string_view("{}"), /*read=*/false);
  data_.ParseLooseKeys(text);
  if (!className.empty()) data_.SetStringAt(kClassName, className);
}

text::Text CloudObject::GetText(std::string_view path) { return data_.GetStringAt(path); }

double CloudObject::GetNumber(std::string_view path) { return data_.GetRealAt(path); }

bool CloudObject::GetBool(std::string_view path) { return data_.GetBoolAt(path); }

}  // namespace cloud
