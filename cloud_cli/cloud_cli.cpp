/*
 * Turns a command line into one call of the cloud library and an exit status. Parse reads the
 * leading options and the command; RunCloudCli finds the command in kCommands, checks its operand
 * count, converts operands from UTF-8 to code page 936 in place, sets up the library with QXInit
 * and the certificate setting, then runs the handler. Handlers return 0, or the status that
 * Complain or Refused give after writing to standard error. Publish chains the release helpers:
 * version and program checks, reading and checking the signature, the upload, then a
 * read-modify-write of the service's configuration.
 */
#include "cloud_cli/cloud_cli.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/cloud_file.h"
#include "cloud/cloud_object.h"
#include "cloud/cloud_request.h"
#include "cloud/cloud_settings.h"
#include "qxtxt/build_config.h"
#include "json/json_document.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "update/download.h"
#include "update/release_key.h"
#include "update/release_signature.h"

namespace cloud_cli {

namespace {

// Exit statuses as kUsage states them: 1 when the service refused or did not answer, or a local
// file failed; 2 for a wrong command line, before anything is sent.
constexpr int kRefused = 1;
constexpr int kWrongCommandLine = 2;

// Written unchanged by -h or --help; the defaults it states for --app-id and --insecure must match
// Invocation's.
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

Releases of the tool (README, "Releases"):
  qxtxt-cloud release-statement APPKEY VERSION PROGRAM
                                              the statement to sign for a release
  qxtxt-cloud [OPTIONS] publish APPKEY VERSION PROGRAM SIGNATURE [LOG]
                                              upload PROGRAM and offer it as VERSION of
                                              APPKEY, with SIGNATURE (the file openssl wrote)
                                              and the update log LOG (takes the master key)

Options:
  --server URL        the service, such as http://127.0.0.1:1337 (default: the default
                      cloud host of the build on port 1337)
  --app-id ID         the application id (default 10001)
  --master-key KEY    the master key, sent only to the service
  --insecure          accept any certificate of an https:// service (checked by default)
  -h, --help          show this text
  --version           show the program's name and version

Replies go to standard output; a refusal prints the service's error text on standard error
and exits with 1, a wrong command line exits with 2.
)";

// The parsed command line. Operands arrive as UTF-8, and ConvertOperands rewrites the non-path
// ones to code page 936 before any handler sees them.
struct Invocation {
  text::Text server;
  text::Text applicationId = "10001";
  text::Text masterKey;
  bool insecure = false;
  std::string command;
  std::vector<text::Text> operands;  // code page 936; IsPathOperand's paths UTF-8, as given
};

// A row of kCommands: fewest and most bound the operand count, which RunCloudCli checks before
// conversion. For example, download takes 1 or 2.
struct Command {
  std::string_view name;
  size_t fewest, most;
  int (*run)(const Invocation&);
};

// Each call opens standard output afresh, writes the bytes unchanged and closes it, passing no
// place for a close error.
void Write(std::string_view bytes) {
  platform::OutputFile out = platform::OutputFile::StandardOutput();
  out.Write(bytes);
  out.Close(nullptr);
}

// Library texts are code page 936; this converts them to UTF-8 and adds the line end.
void PrintLine(const text::Text& text) { Write(platform::Cp936ToUtf8(text) + "\n"); }

// Returns `status` so callers can write `return Complain(...)`. Publish also calls it with 0 just
// to print a note.
int Complain(const std::string& utf8, int status) {
  std::fprintf(platform::StandardError(), "qxtxt-cloud: %s\n", utf8.c_str());
  return status;
}

// A refusal with the service's error text; without one, what came back: a
// status (a server's or a proxy's error page), or nothing at all.
int Refused(const text::Text& errorText) {
  if (!errorText.empty()) return Complain(platform::Cp936ToUtf8(errorText), kRefused);
  const std::string server = cloud::Settings().serverUrl;
  // A nonzero status means an HTTP reply came back but carried no error text the library could
  // read.
  if (const int status = cloud::LastReplyStatus(); status != 0) {
    return Complain("the service at " + server + " answered with status " + std::to_string(status) +
                        " and no error text",
                    kRefused);
  }
  return Complain("no reply from the service at " + server, kRefused);
}

// Copies the bytes without converting them, so a reply's body reaches the output exactly as the
// service sent it.
text::Text TextOf(const text::ByteArray& bytes) { return text::Text(bytes.begin(), bytes.end()); }

// Needs no operands; prints the raw reply body followed by a line end.
int GetConfig(const Invocation&) {
  bool succeeded = false;
  text::Text errorText;
  const text::ByteArray body = cloud::CloudRequest("/config", "GET", "", {}, succeeded, errorText);
  if (!succeeded) return Refused(errorText);
  Write(TextOf(body) + "\n");
  return 0;
}

// Operand 0 is the class name; the object is created without an access list for the current user.
cloud::CloudObject ObjectOf(const Invocation& call) {
  cloud::CloudObject object;
  object.Create(call.operands[0], /*aclForCurrentUser=*/false);
  return object;
}

int Save(const Invocation& call) {
  json::JsonDocument check;
  // Checks the JSON before anything is sent, so that text which is not a JSON object, such as
  // [1,2] or a bare number, exits with 2. KindAt("") asks for the kind of the root.
  if (!check.ParseLooseKeys(call.operands[1]) || check.KindAt(std::string_view("")) != json::JsonKind::Object) {
    return Complain("JSON must be a JSON object, such as {\"points\":10}", kWrongCommandLine);
  }
  cloud::CloudObject object = ObjectOf(call);
  object.LoadJsonText(call.operands[1]);
  text::Text objectId, errorText;
  // On success the object holds what the service saved, and that is what gets printed.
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

// The path is a converted operand, because the library opens it and keeps its name as a code page
// 936 text.
int Upload(const Invocation& call) {
  cloud::CloudFile file;
  text::Text path = call.operands[0];
  if (!file.LoadFromFile(path)) {
    return Complain(platform::Cp936ToUtf8(call.operands[0]) + ": cannot be read, or is empty", kRefused);
  }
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
  // Empty bytes with no error text count as an empty file and are written out, not refused.
  if (bytes.empty() && !errorText.empty()) return Refused(errorText);
  if (call.operands.size() == 1) {
    Write(TextOf(bytes));
    return 0;
  }
  int error = 0;
  // operands[1] is an IsPathOperand path, so it is used here as the UTF-8 path it was given as.
  std::optional<platform::OutputFile> out = platform::OutputFile::CreateReplacing(call.operands[1], &error);
  if (out) out->Write(TextOf(bytes));
  // A failed open and a failed close both report the path with status 1.
  if (!out || !out->Close(&error)) return Complain(call.operands[1] + ": cannot be written", kRefused);
  return 0;
}

int DeleteFile(const Invocation& call) {
  cloud::CloudFile file;
  file.SetUrl(call.operands[0]);
  text::Text errorText;
  return file.Delete(errorText) ? 0 : Refused(errorText);
}

// A release's version: a positive number that the service's configuration
// keeps exactly (it writes numbers with 13 significant digits).
std::optional<double> ReleaseVersion(const std::string& text) {
  double version = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
  // Needs the whole text to be a finite positive number. For example, "3x" fails the end check,
  // "0" and "-1" fail the sign check, and "inf" (which from_chars accepts) fails isfinite.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(version) || version <= 0) {
    return std::nullopt;
  }
  char kept[32];
  // The round trip refuses digits the configuration would lose. For example, 2.5 prints as "2.5"
  // and reads back equal, while 1.23456789012345 prints as 1.234567890123 and reads back
  // different.
  std::snprintf(kept, sizeof kept, "%.13g", version);
  if (std::strtod(kept, nullptr) != version) return std::nullopt;
  return version;
}

// A program to release: the whole file, no larger than the tool downloads.
std::optional<std::string> ReleaseProgram(const std::string& path, std::string& error) {
  std::optional<std::string> program = platform::ReadWholeFile(path);
  // An empty file is refused as well as one that cannot be read; error gets the message, and the
  // result is empty.
  if (!program || program->empty()) error = path + ": cannot be read, or is empty";
  else if (static_cast<std::int64_t>(program->size()) > update::kMaxProgramBytes) {
    error = path + ": larger than the tool downloads (" + std::to_string(update::kMaxProgramBytes) + " bytes)";
  } else {
    return program;
  }
  return std::nullopt;
}

// Sends nothing. It writes the statement bytes with no line end added, so a file made from its
// output holds exactly what is to be signed.
int ReleaseStatement(const Invocation& call) {
  const std::optional<double> version = ReleaseVersion(call.operands[1]);
  if (!version) return Complain("VERSION must be a positive number of at most 13 significant digits", kWrongCommandLine);
  std::string error;
  const std::optional<std::string> program = ReleaseProgram(call.operands[2], error);
  if (!program) return Complain(error, kRefused);
  Write(update::ReleaseStatement(call.operands[0], *version, *program));
  return 0;
}

// The signature file openssl wrote (DER), as the configuration carries it.
std::optional<std::string> SignatureText(const std::string& path, std::string& error) {
  const std::optional<std::string> der = platform::ReadWholeFile(path);
  // The bytes must parse as a DER ECDSA signature; the whole file is then stored, not just the
  // parsed values.
  if (!der || !update::SignatureFromDer(std::span(reinterpret_cast<const std::uint8_t*>(der->data()), der->size()))) {
    error = path + ": no ECDSA signature in DER form (openssl dgst -sha256 -sign KEY -out " + path + " STATEMENT)";
    return std::nullopt;
  }
  // The configuration carries the signature as base64 text of the DER bytes.
  return update::EncodeBase64(*der);
}

// The application's parameters as they stand, with the release's put in.
std::optional<json::JsonDocument> ReleasedParameters(const Invocation& call, double version, const text::Text& url,
                                                     const std::string& signature) {
  bool succeeded = false;
  text::Text errorText;
  // Reads the current configuration so that the branch's other members are kept; Publish puts back
  // only params.APPKEY.
  const text::ByteArray body = cloud::CloudRequest("/config", "GET", "", {}, succeeded, errorText);
  json::JsonDocument config;
  if (!succeeded || !cloud::ReadReplyJson(body, config)) return std::nullopt;
  const text::Text branch = "params." + call.operands[0];
  json::JsonDocument params = json::JsonDocument::NewObject();
  // An existing branch is copied only when it is an object; otherwise the new parameters start
  // empty.
  if (config.KindAt(branch) == json::JsonKind::Object) params = config.CloneAt(branch);
  // A whole version below 1e15 is stored as an integer. For example, 3 becomes "ver":3 rather than
  // a real, while 2.5 stays a real.
  if (version == std::floor(version) && std::abs(version) < 1e15) {
    params.SetIntegerAt(std::string_view("ver"), static_cast<std::int64_t>(version));
  } else {
    params.SetRealAt(std::string_view("ver"), version);
  }
  params.SetBoolAt(std::string_view("dweb"), false);
  params.SetStringAt(std::string_view("down"), url);
  // With no LOG operand, the update log is set to empty, replacing the one that was there.
  params.SetStringAt(std::string_view("upmsg"), call.operands.size() > 4 ? call.operands[4] : text::Text());
  params.SetStringAt(std::string_view("sig"), signature);
  return params;
}

// Uploads the program, then sets params.APPKEY (keeping its other members
// and every other application's parameters), after checking the signature
// against this build's release key when it has one.
int Publish(const Invocation& call) {
  const text::Text& appKey = call.operands[0];
  const std::optional<double> version = ReleaseVersion(call.operands[1]);
  if (!version) return Complain("VERSION must be a positive number of at most 13 significant digits", kWrongCommandLine);
  std::string error;
  const std::optional<std::string> program = ReleaseProgram(call.operands[2], error);
  // The signature is read only when the program was read; `error` holds the message of whichever
  // step failed first.
  const std::optional<std::string> signature = program ? SignatureText(call.operands[3], error) : std::nullopt;
  if (!signature) return Complain(error, kRefused);
  // With no release key built in, the note goes to standard error and publishing goes on
  // unchecked.
  if (update::ReleasePublicKey().empty()) {
    Complain("note: this build has no release key, so the signature was not checked", 0);
  } else if (!update::IsSignedRelease(update::ReleasePublicKey(), appKey, *version, *program, *signature)) {
    return Complain("the signature is not this build's release key's for " + appKey + " " +
                        update::VersionText(*version) + " and this program (qxtxt-cloud release-statement shows what to sign)",
                    kRefused);
  }
  cloud::CloudFile file;
  const std::string& path = call.operands[2];
  // The uploaded file is named after the last path component. For example, "out/qxtxt.exe" gives
  // "qxtxt.exe", and with no separator, npos + 1 wraps to 0, so the whole path is used. The name
  // is converted because the path stayed UTF-8.
  file.SetData(platform::Utf8ToCp936(path.substr(path.find_last_of("/\\") + 1)), text::ByteArray(program->begin(), program->end()));
  text::Text errorText;
  if (!file.Upload(errorText)) return Refused(errorText);
  // Runs after the upload, so on failure here the program is already stored at the service.
  const std::optional<json::JsonDocument> params = ReleasedParameters(call, *version, file.GetUrl(), *signature);
  if (!params) return Complain("the service's configuration could not be read", kRefused);
  json::JsonDocument body = json::JsonDocument::NewObject();
  // The body is {"params":{APPKEY: parameters}}, which touches no other application's branch.
  body.SetMember(std::string_view("params"), appKey, *params);
  bool succeeded = false;
  // Serialized compact, with escaping, then converted from code page 936 to UTF-8 for the wire.
  const std::string json = platform::Cp936ToUtf8(body.ToText(std::string_view(""), false, true));
  cloud::CloudRequest("/config", "PUT", "", http::Bytes(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()),
                      succeeded, errorText);
  if (!succeeded) return Refused(errorText);
  PrintLine("published " + appKey + " " + update::VersionText(*version) + ": " + file.GetUrl());
  return 0;
}

// Searched in order by RunCloudCli; a name that is missing here is an unknown command.
constexpr Command kCommands[] = {
    {"get-config", 0, 0, GetConfig}, {"save", 2, 2, Save},     {"fetch", 2, 2, Fetch},
    {"delete", 2, 2, Delete},        {"upload", 1, 1, Upload}, {"download", 1, 2, Download},
    {"delete-file", 1, 1, DeleteFile}, {"release-statement", 3, 3, ReleaseStatement}, {"publish", 4, 5, Publish},
};

// The files this program reads and writes itself, not the library (a
// download's target, a release's program and signature).
bool IsPathOperand(const std::string& command, size_t index) {
  // The index counts operands after the command name. For publish, 2 is PROGRAM and 3 is
  // SIGNATURE; for download, 1 is FILE.
  return (command == "download" && index == 1) ||
         ((command == "publish" || command == "release-statement") && (index == 2 || index == 3));
}

// Texts for the library, the upload's FILE among them: UTF-8 that code page
// 936 holds, converted. The paths of IsPathOperand stay UTF-8, as given.
bool ConvertOperands(Invocation& call, std::string& error) {
  for (size_t i = 0; i < call.operands.size(); ++i) {
    if (IsPathOperand(call.command, i)) continue;
    text::Text local = platform::Utf8ToCp936(call.operands[i]);
    // Any text that changes on the way to code page 936 and back is refused, such as a character
    // that code page 936 lacks.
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
  // The '=' must follow the name directly, so "--serverX" does not match here and later counts as
  // an unknown option.
  if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
    return std::string(arg.substr(name.size() + 1));
  }
  // Another option's name gives no value and no error, so Parse goes on to the next candidate.
  if (arg != name) return std::nullopt;
  if (i + 1 == args.size()) {
    error = std::string(name) + " needs a value";
    return std::nullopt;
  }
  // The next argument is taken as the value even when it starts with "-".
  return args[++i];
}

std::optional<Invocation> Parse(const std::vector<std::string>& args, std::string& error) {
  Invocation call;
  size_t i = 0;
  // Options come only before the command: the first argument not starting with "-" is the command,
  // and everything after it is an operand. The loop stops as soon as an error is set.
  for (; i < args.size() && error.empty() && args[i].starts_with("-"); ++i) {
    if (auto v = OptionValue(args, i, "--server", error)) {
      call.server = *v;
    } else if (auto v = OptionValue(args, i, "--app-id", error)) {
      call.applicationId = *v;
    } else if (auto v = OptionValue(args, i, "--master-key", error)) {
      call.masterKey = *v;
    } else if (args[i] == "--insecure") {
      call.insecure = true;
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
  // Help and version are looked for anywhere, even after the command, and win over any parse
  // error. For example, "save X --help" prints the usage.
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
    // Runs only for a known command with the right count, so the path positions IsPathOperand uses
    // exist.
    if (!ConvertOperands(*call, error)) return Complain(error, kWrongCommandLine);
    cloud::QXInit(call->applicationId, call->masterKey, 0, "", call->server);
    // This tool carries the master key: it checks who it talks to.
    cloud::Settings().checkCertificates = !call->insecure;
    return command.run(*call);
  }
  return Complain("unknown command " + call->command + "; qxtxt-cloud --help lists them", kWrongCommandLine);
}

}  // namespace cloud_cli
