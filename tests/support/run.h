// Running a host program of this build in a process of its own, as the
// start-up tests need: the library's attach steps run only when a process
// loads it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace qelvm::test {

struct RunResult {
  DWORD exitCode = 0xa5a5a5a5;
  std::string output;  // stdout and stderr, carriage returns dropped
};

// Runs exe with the command-line arguments args and waits for it.  A program
// that cannot be started is a test failure.
inline RunResult runProgram(const std::string &exe, const std::string &args = "") {
  RunResult result;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    ADD_FAILURE() << "CreatePipe";
    return result;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  std::string command = "\"" + exe + "\" " + args;
  const BOOL started = CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(writeEnd);
  if (!started) {
    ADD_FAILURE() << "cannot start " << exe << " (error " << GetLastError() << ")";
    CloseHandle(readEnd);
    return result;
  }
  char chunk[512];
  DWORD got = 0;
  while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0)
    for (DWORD i = 0; i < got; ++i)
      if (chunk[i] != '\r') result.output += chunk[i];
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &result.exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(readEnd);
  return result;
}

// Directory of the running test program (where the DLL and the host
// programs of this build lie), with a trailing backslash.
inline std::string programDir() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n);
  return s.substr(0, s.find_last_of('\\') + 1);
}

}  // namespace qelvm::test
