/* ctrlc.exe QELVM SRC DST: runs "QELVM copy SRC DST" on a console of its
 * own, presses Ctrl+C once the copy has reported its first progress, and
 * passes on the tool's output and exit code.  (Under Wine a console made
 * with AllocConsole delivers the event to every process attached to it.) */
#include <windows.h>

#include <stdio.h>

int main(int argc, char **argv) {
  char cmd[1024], buf[512];
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), r, w;
  DWORD n, code = 255;

  if (argc != 4) return 255;
  snprintf(cmd, sizeof cmd, "\"%s\" copy \"%s\" \"%s\"", argv[1], argv[2], argv[3]);
  FreeConsole();
  if (!AllocConsole()) return 254;
  if (!CreatePipe(&r, &w, &sa, 0)) return 253;
  SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = w;
  si.hStdError = w;
  if (!CreateProcessA(NULL, cmd, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) return 252;
  CloseHandle(w);
  /* This process ignores the event; set after the start, since children
   * inherit the setting. */
  SetConsoleCtrlHandler(NULL, TRUE);
  /* The first progress line comes after the tool's handler is in place. */
  if (ReadFile(r, buf, sizeof buf, &n, NULL) && n) {
    WriteFile(out, buf, n, &n, NULL);
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  }
  while (ReadFile(r, buf, sizeof buf, &n, NULL) && n) WriteFile(out, buf, n, &n, NULL);
  WaitForSingleObject(pi.hProcess, INFINITE);
  GetExitCodeProcess(pi.hProcess, &code);
  return (int)code;
}
