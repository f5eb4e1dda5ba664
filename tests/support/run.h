// Running a program of this build in a process of its own: the start-up
// tests need it (the library's attach steps run only when a process loads
// it), and so does the test programs' main, which runs each case alone.
#pragma once

#include <string>

#include <windows.h>

#include <gtest/gtest.h>

namespace qelvm::test {

struct RunResult {
  bool started = false;   // false: the program could not be started ...
  DWORD startError = 0;   // ... for this system error
  bool timedOut = false;  // it ran longer than allowed and was ended
  DWORD exitCode = 0xa5a5a5a5;
  std::string output;  // stdout and stderr, carriage returns dropped
};

// Runs exe with the command-line arguments args and waits for it at most
// timeoutMs milliseconds (then ends it).  Its stdout and stderr go to a
// file of its own in the temporary directory, deleted when closed: a file,
// unlike a pipe, needs no reader while the program runs, and a program it
// starts in turn that outlives it keeps nobody waiting.
inline RunResult runCaptured(const std::string &exe, const std::string &args,
                             DWORD timeoutMs = INFINITE) {
  RunResult result;
  static LONG serial = 0;
  char temp[MAX_PATH];
  const DWORD n = GetTempPathA(sizeof temp, temp);
  if (n == 0 || n >= sizeof temp) {
    result.startError = ERROR_PATH_NOT_FOUND;
    return result;
  }
  const std::string name = std::string(temp) + "qelvm-output-" +
                           std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(InterlockedIncrement(&serial)) + ".tmp";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out =
      CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    result.startError = GetLastError();
    return result;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  std::string command = "\"" + exe + "\" " + args;
  result.started = CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process) != FALSE;
  if (!result.started) result.startError = GetLastError();
  if (result.started) {
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_TIMEOUT) {
      result.timedOut = true;
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    // The program wrote through the same open file: read it from the start.
    SetFilePointer(out, 0, nullptr, FILE_BEGIN);
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(out, chunk, sizeof chunk, &got, nullptr) && got > 0)
      for (DWORD i = 0; i < got; ++i)
        if (chunk[i] != '\r') result.output += chunk[i];
  }
  CloseHandle(out);
  return result;
}

// runCaptured() inside a test: a program that cannot be started is a test
// failure.
inline RunResult runProgram(const std::string &exe, const std::string &args = "") {
  RunResult result = runCaptured(exe, args);
  if (!result.started)
    ADD_FAILURE() << "cannot start " << exe << " (error " << result.startError << ")";
  return result;
}

// Directory of the running test program (where the DLL and the host
// programs of this build lie), with a trailing backslash.  The test kit
// lays its programs out as the build's bin/ is, so that paths taken from
// here hold in both.
inline std::string programDir() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n);
  return s.substr(0, s.find_last_of('\\') + 1);
}

}  // namespace qelvm::test
