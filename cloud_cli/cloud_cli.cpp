#include "cloud_cli/cloud_cli.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "cloud/cloud_file.h"
#include "cloud/cloud_object.h"
#include "cloud/cloud_request.h"
#include "cloud/cloud_settings.h"
#include "qxtxt/build_config.h"
#include "json/json_document.h"
#include "platform/code_page.h"
#include "platform/files.h"

namespace cloud_cli {

namespace {

constexpr int kRefused = 1;
constexpr int kWrongCommandLine = 2;

constexpr char kUsage[] = R"(qxtxt-cloud: the objects and files of the cloud service of 穹溪文本处理工具

Usage:
  qxtxt-cloud [OPTIONS] get-config            the service's configuration
  qxtxt-cloud [OPTIONS] save CLASS JSON       save an object of CLASS: a new one, or the one
                                              whose "objectId" JSON holds; prints it as saved
  qxtxt-cloud [OPTIONS] fetch CLASS ID        print an object
  qxtxt-cloud [OPTIONS] delete CLASS ID       delete an object
  qxtxt-cloud [OPTIONS] upload FILE           upload a file; prints its url
  qxtxt-cloud [OPTIONS] download URL [FILE]   a file's bytes, to FILE or standard output
  qxtxt-cloud [OPTIONS] delete-file URL       delete a file (takes the master key)

Options:
  --server URL        the service, such as http://127.0.0.1:1337 (default: the default
                      cloud host of the build on port 1337)
  --app-id ID         the application id (default 10001)
  --master-key KEY    the master key, sent only to the service
  -h, --help          show this text
  --version           show the program's name and version

Replies go to standard output; a refusal prints the service's error text on standard error
and exits with 1, a wrong command line exits with 2.
)";

struct Invocation {
  text::Text server;
  text::Text applicationId = "10001";
  text::Text masterKey;
  std::string command;
  std::vector<text::Text> operands;  // code page 936; FILE operands as the shell gave them
};

struct Command {
  std::string_view name;
  size_t fewest, most;
  int (*run)(const Invocation&);
};

void Write(std::string_view bytes) {
  platform::OutputFile out = platform::OutputFile::StandardOutput();
  out.Write(bytes);
  out.Close(nullptr);
}

void PrintLine(const text::Text& text) { Write(platform::Cp936ToUtf8(text) + "\n"); }

int Complain(const std::string& utf8, int status) {
  std::fprintf(platform::StandardError(), "qxtxt-cloud: %s\n", utf8.c_str());
  return status;
}

// A refusal with the service's error text; without one the service did not
// answer at all.
int Refused(const text::Text& errorText) {
  if (errorText.empty()) return Complain("no reply from the service at " + cloud::Settings().serverUrl, kRefused);
  return Complain(platform::Cp936ToUtf8(errorText), kRefused);
}

text::Text TextOf(const text::ByteArray& bytes) { return text::Text(bytes.begin(), bytes.end()); }

int GetConfig(const Invocation&) {
  bool succeeded = false;
  text::Text errorText;
  const text::ByteArray body = cloud::CloudRequest("/config", "GET", "", {}, succeeded, errorText);
  if (!succeeded) return Refused(errorText);
  Write(TextOf(body) + "\n");
  return 0;
}

cloud::CloudObject ObjectOf(const Invocation& call) {
  cloud::CloudObject object;
  object.Create(call.operands[0], /*aclForCurrentUser=*/false);
  return object;
}

int Save(const Invocation& call) {
  json::JsonDocument check;
  if (!check.ParseLooseKeys(call.operands[1]) || check.KindAt(std::string_view("")) != json::JsonKind::Object) {
    return Complain("JSON must be a JSON object, such as {\"points\":10}", kWrongCommandLine);
  }
  cloud::CloudObject object = ObjectOf(call);
  object.LoadJsonText(call.operands[1]);
  text::Text objectId, errorText;
  if (!object.Save(objectId, errorText)) return Refused(errorText);
  PrintLine(object.ToJsonText());
  return 0;
}

int Fetch(const Invocation& call) {
  cloud::CloudObject object = ObjectOf(call);
  object.SetObjectId(call.operands[1]);
  text::Text errorText;
  if (!object.Fetch(errorText)) return Refused(errorText);
  PrintLine(object.ToJsonText());
  return 0;
}

int Delete(const Invocation& call) {
  cloud::CloudObject object = ObjectOf(call);
  text::Text objectId = call.operands[1], errorText;
  return object.Delete(objectId, errorText) ? 0 : Refused(errorText);
}

int Upload(const Invocation& call) {
  cloud::CloudFile file;
  text::Text path = call.operands[0];
  if (!file.LoadFromFile(path)) return Complain(call.operands[0] + ": cannot be read, or is empty", kRefused);
  text::Text errorText;
  if (!file.Upload(errorText)) return Refused(errorText);
  PrintLine(file.GetUrl());
  return 0;
}

int Download(const Invocation& call) {
  cloud::CloudFile file;
  file.SetUrl(call.operands[0]);
  text::Text errorText;
  const text::ByteArray bytes = file.GetData(errorText);
  if (bytes.empty() && !errorText.empty()) return Refused(errorText);
  if (call.operands.size() == 1) {
    Write(TextOf(bytes));
    return 0;
  }
  int error = 0;
  std::optional<platform::OutputFile> out = platform::OutputFile::Create(call.operands[1], &error);
  if (out) out->Write(TextOf(bytes));
  if (!out || !out->Close(&error)) return Complain(call.operands[1] + ": cannot be written", kRefused);
  return 0;
}

int DeleteFile(const Invocation& call) {
  cloud::CloudFile file;
  file.SetUrl(call.operands[0]);
  text::Text errorText;
  return file.Delete(errorText) ? 0 : Refused(errorText);
}

constexpr Command kCommands[] = {
    {"get-config", 0, 0, GetConfig}, {"save", 2, 2, Save},     {"fetch", 2, 2, Fetch},
    {"delete", 2, 2, Delete},        {"upload", 1, 1, Upload}, {"download", 1, 2, Download},
    {"delete-file", 1, 1, DeleteFile},
};

bool IsPathOperand(const std::string& command, size_t index) {
  return (command == "upload" && index == 0) || (command == "download" && index == 1);
}

// Texts for the library: UTF-8 that code page 936 holds, converted. Paths
// stay as the shell gave them.
bool ConvertOperands(Invocation& call, std::string& error) {
  for (size_t i = 0; i < call.operands.size(); ++i) {
    if (IsPathOperand(call.command, i)) continue;
    text::Text local = platform::Utf8ToCp936(call.operands[i]);
    if (platform::Cp936ToUtf8(local) != call.operands[i]) {
      error = "'" + call.operands[i] + "' is not UTF-8 text that code page 936 can hold";
      return false;
    }
    call.operands[i] = std::move(local);
  }
  return true;
}

// The value of option `name` at args[i], given as "--name VALUE" or
// "--name=VALUE"; moves i past it.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, size_t& i, std::string_view name,
                                       std::string& error) {
  const std::string_view arg = args[i];
  if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
    return std::string(arg.substr(name.size() + 1));
  }
  if (arg != name) return std::nullopt;
  if (i + 1 == args.size()) {
    error = std::string(name) + " needs a value";
    return std::nullopt;
  }
  return args[++i];
}

std::optional<Invocation> Parse(const std::vector<std::string>& args, std::string& error) {
  Invocation call;
  size_t i = 0;
  for (; i < args.size() && error.empty() && args[i].starts_with("-"); ++i) {
    if (auto v = OptionValue(args, i, "--server", error)) {
      call.server = *v;
    } else if (auto v = OptionValue(args, i, "--app-id", error)) {
      call.applicationId = *v;
    } else if (auto v = OptionValue(args, i, "--master-key", error)) {
      call.masterKey = *v;
    } else if (error.empty()) {
      error = "unknown option " + args[i];
    }
  }
  if (!error.empty()) return std::nullopt;
  if (i == args.size()) {
    error = "no command; qxtxt-cloud --help lists them";
    return std::nullopt;
  }
  call.command = args[i];
  call.operands.assign(args.begin() + i + 1, args.end());
  return call;
}

}  // namespace

int RunCloudCli(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "-h" || arg == "--help") {
      Write(kUsage);
      return 0;
    }
    if (arg == "--version") {
      Write(build_config::VersionLine("qxtxt-cloud"));
      return 0;
    }
  }
  std::string error;
  std::optional<Invocation> call = Parse(args, error);
  if (!call) return Complain(error, kWrongCommandLine);
  for (const Command& command : kCommands) {
    if (command.name != call->command) continue;
    if (call->operands.size() < command.fewest || call->operands.size() > command.most) {
      return Complain(call->command + ": wrong number of arguments; qxtxt-cloud --help shows them", kWrongCommandLine);
    }
    if (!ConvertOperands(*call, error)) return Complain(error, kWrongCommandLine);
    cloud::QXInit(call->applicationId, call->masterKey, 0, "", call->server);
    return command.run(*call);
  }
  return Complain("unknown command " + call->command + "; qxtxt-cloud --help lists them", kWrongCommandLine);
}

}  // namespace cloud_cli
