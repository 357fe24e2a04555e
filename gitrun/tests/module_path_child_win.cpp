// A stand-in git.exe for the Windows runner's tests: writes the full path it was started from,
// in UTF-8, so a test sees which of several git.exe files ran. Linked statically: its copies
// run from folders that hold no DLL.
#include <string>
#include <windows.h>

int main()
{
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    std::string text(size_t(WideCharToMultiByte(CP_UTF8, 0, path, int(length), nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path, int(length), text.data(), int(text.size()), nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), DWORD(text.size()), &written, nullptr);
    return 0;
}
