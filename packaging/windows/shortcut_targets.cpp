// For scripts/windows-test: what Windows reads from Start-menu shortcuts. For each .lnk file
// given, one line: its name, the program and arguments it starts, its working folder and its
// description, through the system's own shell link object. With --show first, the lines also
// appear in a message box, to be looked at.
#include <cstdio>
#include <shlobj.h>
#include <string>
#include <windows.h>

namespace {

std::wstring describe(const wchar_t* file)
{
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return L"(no shell link object)";
    std::wstring line = file;
    IPersistFile* persisted = nullptr;
    wchar_t text[4 * MAX_PATH];
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persisted))) &&
        SUCCEEDED(persisted->Load(file, STGM_READ))) {
        auto field = [&](const wchar_t* name, HRESULT result) {
            line += std::wstring(L"\n    ") + name + L": " + (SUCCEEDED(result) ? text : L"(unreadable)");
        };
        field(L"program", link->GetPath(text, int(std::size(text)), nullptr, SLGP_RAWPATH));
        field(L"arguments", link->GetArguments(text, int(std::size(text))));
        field(L"start in", link->GetWorkingDirectory(text, int(std::size(text))));
        field(L"description", link->GetDescription(text, int(std::size(text))));
    } else {
        line += L": (cannot be read)";
    }
    if (persisted)
        persisted->Release();
    link->Release();
    return line;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    CoInitialize(nullptr);
    const bool show = argc > 1 && std::wstring(argv[1]) == L"--show";
    std::wstring all;
    for (int i = show ? 2 : 1; i < argc; ++i)
        all += describe(argv[i]) + L"\n";
    const int length = WideCharToMultiByte(CP_UTF8, 0, all.data(), int(all.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, all.data(), int(all.size()), utf8.data(), length, nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
    if (show)
        MessageBoxW(nullptr, all.c_str(), L"Start-menu shortcuts", MB_OK);
    CoUninitialize();
    return 0;
}
