/*
 * Starts the child with CreateProcessW, its three standard handles inheritable handles on files in
 * a fresh temporary folder, waits up to the limit and terminates it past that, then reads the
 * output and error files back. No pseudo-terminal is made here, so error_to_terminal is ignored
 * and TerminalAvailable answers false.
 */
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/code_page.h"
#include "platform/files.h"
#include "tests/batch/run_program.h"

namespace batch_test {
namespace {

// One argument as the C library of the child splits the command line again.
std::wstring Quoted(const std::wstring& argument) {
  // Backslashes are counted and written only once the next character is known: before a quote they
  // are doubled and one more escapes the quote, before anything else they stand as they are; a\"b
  // becomes "a\\\"b".
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::wstring Wide(const std::string& utf8) {
  // wchar_t is 16 bits on Windows, so the UTF-16 units copy over one for one.
  std::u16string units = platform::Utf8ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

HANDLE Inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  // An inheritable handle, together with TRUE for inheritance in CreateProcessW, is what lets the
  // child receive these as its standard handles.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

bool TerminalAvailable() { return false; }

ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& input, bool /*error_to_terminal*/) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qxtxt-run-" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path in = dir / "in", out = dir / "out", err = dir / "err";
  std::ofstream(in, std::ios::binary) << input;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inheritable(in, GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = Inheritable(out, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = Inheritable(err, GENERIC_WRITE, CREATE_ALWAYS);
  std::wstring command_line;
  // Every argument, argv[0] too, is quoted and joined by single spaces; CreateProcessW may write
  // into the buffer, hence a mutable string's data().
  for (const std::string& argument : argv) command_line += (command_line.empty() ? L"" : L" ") + Quoted(Wide(argument));
  PROCESS_INFORMATION process{};
  ProgramRun run{-1, {}, {}};
  bool killed = false;
  if (CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    // The wait takes milliseconds: 120 s gives 120000.
    const bool ended = WaitForSingleObject(process.hProcess, DWORD(kRunLimitSeconds) * 1000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);  // a terminated process ends at once
    DWORD code = 0;
    // The exit code is read only for a process that ended by itself, so a killed one keeps -1.
    if (ended && GetExitCodeProcess(process.hProcess, &code)) run.exit_code = static_cast<int>(code);
    if (!ended) killed = true;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // The parent's copies are closed before the files are read and the folder removed, since an open
  // handle would keep remove_all from deleting them.
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) CloseHandle(handle);
  // ReadWholeFile takes the path as a UTF-8 string, hence the conversion.
  run.output = platform::ReadWholeFile(Utf8(out)).value_or("");
  run.error = platform::ReadWholeFile(Utf8(err)).value_or("");
  if (killed) run.error += KilledLine();
  std::filesystem::remove_all(dir);
  return run;
}

}  // namespace batch_test
