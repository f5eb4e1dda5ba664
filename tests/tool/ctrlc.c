/* ctrlc.exe [--break] PATTERN PROGRAM [ARGS...]: runs PROGRAM ARGS on a
 * console of its own, presses Ctrl+C (Ctrl+Break with --break) as soon as a
 * file matching PATTERN exists, and passes on the program's output (stdout
 * and stderr together) and exit code.  The pattern names the temporary file
 * that qelvm makes beside its output once its control handler is in place,
 * so the event arrives while the command is writing.  Exit 250 when the
 * program ended before the pattern matched, 249 when the platform refused
 * to send the event (Wine 8 sends no CTRL_BREAK_EVENT).  (Under Wine a console made
 * with AllocConsole delivers the event to every process attached to it.) */
#include <windows.h>

#include <stdio.h>
#include <string.h>

static HANDLE pipeRead, out;

/* Copies the program's output to ours while the main thread watches. */
static DWORD WINAPI pump(void *unused) {
  char buf[512];
  DWORD n;
  (void)unused;
  while (ReadFile(pipeRead, buf, sizeof buf, &n, NULL) && n) WriteFile(out, buf, n, &n, NULL);
  return 0;
}

static BOOL WINAPI survive(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

/* Appends ARG to CMD, quoted, as the C runtime parses it back. */
static int append(char *cmd, size_t room, const char *arg) {
  size_t len = strlen(cmd);
  if (len + strlen(arg) + 4 > room) return 0;
  snprintf(cmd + len, room - len, "%s\"%s\"", len ? " " : "", arg);
  return 1;
}

int main(int argc, char **argv) {
  char cmd[4096] = "";
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi;
  HANDLE w, thread;
  DWORD code = 255, event = CTRL_C_EVENT;
  WIN32_FIND_DATAA found;
  int i = 1, matched = 0;

  if (i < argc && strcmp(argv[i], "--break") == 0) event = CTRL_BREAK_EVENT, ++i;
  if (argc - i < 2) return 255;
  const char *pattern = argv[i++];
  for (; i < argc; ++i)
    if (!append(cmd, sizeof cmd, argv[i])) return 255;
  out = GetStdHandle(STD_OUTPUT_HANDLE);
  FreeConsole();
  if (!AllocConsole()) return 254;
  if (!CreatePipe(&pipeRead, &w, &sa, 0)) return 253;
  SetHandleInformation(pipeRead, HANDLE_FLAG_INHERIT, 0);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = w;
  si.hStdError = w;
  if (!CreateProcessA(NULL, cmd, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) return 252;
  CloseHandle(w);
  /* This process outlives the event (a handler of its own: the child would
   * inherit the platform's "ignore Ctrl+C" setting). */
  SetConsoleCtrlHandler(survive, TRUE);
  thread = CreateThread(NULL, 0, pump, NULL, 0, NULL);
  while (WaitForSingleObject(pi.hProcess, 1) == WAIT_TIMEOUT) {
    HANDLE find = FindFirstFileA(pattern, &found);
    if (find != INVALID_HANDLE_VALUE) {
      FindClose(find);
      matched = GenerateConsoleCtrlEvent(event, 0) ? 1 : -1;
      break;
    }
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  WaitForSingleObject(thread, INFINITE);
  GetExitCodeProcess(pi.hProcess, &code);
  return matched == 1 ? (int)code : matched ? 249 : 250;
}
