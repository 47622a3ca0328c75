// pipe-relay COMMAND-LINE: runs a Windows program with its standard input on an anonymous pipe
// made by CreatePipe, the way a Windows chess interface starts an engine, and copies its own
// standard input into that pipe. Under Wine a pipe inherited from Linux is no Windows pipe
// (PeekNamedPipe fails on it), so without this relay the engine's pipe polling would go untested.
// Any other standard input (a file, a device) is handed to the engine as it is. The engine's
// output goes straight to the relay's; the relay exits with the engine's exit code, and a job
// object ends the engine when the relay itself is killed.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwchar>

namespace {

HANDLE pipe_writer = nullptr;

DWORD WINAPI copy_input(void*) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    DWORD got = 0, put = 0;
    while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0)
        if (!WriteFile(pipe_writer, buffer, got, &put, nullptr)) break;
    // The engine must see its input end exactly when ours does.
    CloseHandle(pipe_writer);
    return 0;
}

// The command line after the relay's own program name, quoted or not.
wchar_t* child_command_line() {
    wchar_t* line = GetCommandLineW();
    const bool quoted = *line == L'"';
    if (quoted) ++line;
    while (*line && (quoted ? *line != L'"' : *line != L' ' && *line != L'\t')) ++line;
    if (quoted && *line) ++line;
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

HANDLE inheritable(HANDLE handle) {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
    return copy;
}

int fail(const char* what) {
    char text[160];
    const int length = wsprintfA(text, "pipe-relay: %s failed (error %lu)\r\n", what, GetLastError());
    DWORD put = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &put, nullptr);
    return 125;
}

}  // namespace

int main() {
    wchar_t* command = child_command_line();
    if (!*command) return fail("no command given:");

    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const bool relayed = GetFileType(input) == FILE_TYPE_PIPE;
    HANDLE pipe_reader = nullptr;
    if (relayed) {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
        if (!CreatePipe(&pipe_reader, &pipe_writer, &attributes, 0)) return fail("CreatePipe");
        SetHandleInformation(pipe_writer, HANDLE_FLAG_INHERIT, 0);
    }

    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return fail("job object");

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = relayed ? pipe_reader : inheritable(input);
    startup.hStdOutput = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
    startup.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &startup, &child))
        return fail("CreateProcess");
    AssignProcessToJobObject(job, child.hProcess);
    ResumeThread(child.hThread);
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);

    if (relayed && !CreateThread(nullptr, 0, copy_input, nullptr, 0, nullptr)) return fail("CreateThread");
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    return static_cast<int>(code);
}
