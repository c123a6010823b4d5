// SPDX-License-Identifier: GPL-3.0-or-later
/* Looks at the Windows desktop the tests run on, from inside it: the notification area's icons
 * (their place on the screen and their tips, read from the tips' tooltip windows in the shell's
 * own process) and the top-level windows (class, title, place, owner process).
 *
 *   deskprobe tray      one line per notification icon: "left top right bottom<TAB>tip"
 *   deskprobe windows   one line per visible top-level window:
 *                       "left top right bottom<TAB>process<TAB>class<TAB>title"
 *   deskprobe workarea  the work area (the screen less the taskbar): "left top right bottom"
 *   deskprobe processes one line per process: "pid<TAB>parent pid<TAB>executable"
 *
 * Texts are printed as UTF-8. It ends with 0, or 1 when the shell's tray cannot be read. */
#define WIN32_LEAN_AND_MEAN
#define _WIN32_IE 0x0600
#include <windows.h>
// windows.h first: the others build on it.
#include <commctrl.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

static void PrintUtf8(const wchar_t* text) {
    char buffer[4096];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, NULL, NULL);
    if (n > 0) fputs(buffer, stdout);
}

static void ProcessName(DWORD pid, wchar_t* name, DWORD size) {
    wcscpy(name, L"?");
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return;
    wchar_t path[MAX_PATH];
    if (GetModuleFileNameExW(process, NULL, path, MAX_PATH)) {
        const wchar_t* base = wcsrchr(path, L'\\');
        wcsncpy(name, base ? base + 1 : path, size - 1);
        name[size - 1] = 0;
    }
    CloseHandle(process);
}

/* The tray's tips live in tooltip windows of the shell's process: each tool is one icon, its
 * text and its rectangle are read through memory lent in that process. */
struct Remote {
    HANDLE process;
    char* memory;
};

static BOOL CALLBACK EachTooltip(HWND window, LPARAM context) {
    wchar_t name[256];
    DWORD shell = (DWORD)context;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != shell) return TRUE;
    if (!GetClassNameW(window, name, 256) || wcscmp(name, TOOLTIPS_CLASSW) != 0) return TRUE;

    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return TRUE;
    const SIZE_T textBytes = 1024 * sizeof(wchar_t);
    char* memory =
        VirtualAllocEx(process, NULL, sizeof(TTTOOLINFOW) + textBytes, MEM_COMMIT, PAGE_READWRITE);
    if (!memory) {
        CloseHandle(process);
        return TRUE;
    }
    LRESULT count = SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        TTTOOLINFOW info;
        memset(&info, 0, sizeof info);
        info.cbSize = sizeof info;
        WriteProcessMemory(process, memory, &info, sizeof info, NULL);
        if (!SendMessageW(window, TTM_ENUMTOOLSW, (WPARAM)i, (LPARAM)memory)) continue;
        ReadProcessMemory(process, memory, &info, sizeof info, NULL);
        TTTOOLINFOW ask = info;
        ask.lpszText = (wchar_t*)(memory + sizeof(TTTOOLINFOW));
        wchar_t text[1024];
        memset(text, 0, sizeof text);
        WriteProcessMemory(process, memory + sizeof(TTTOOLINFOW), text, textBytes, NULL);
        WriteProcessMemory(process, memory, &ask, sizeof ask, NULL);
        SendMessageW(window, TTM_GETTEXTW, (WPARAM)1024, (LPARAM)memory);
        ReadProcessMemory(process, memory + sizeof(TTTOOLINFOW), text, textBytes, NULL);
        text[1023] = 0;

        RECT place = info.rect;
        if (info.uFlags & TTF_IDISHWND)
            GetWindowRect((HWND)info.uId, &place);
        else
            MapWindowPoints(info.hwnd, NULL, (POINT*)&place, 2);
        // The shell keeps the tool of a removed icon, with an empty rectangle: no icon.
        if (place.right <= place.left || place.bottom <= place.top) continue;
        printf("%ld %ld %ld %ld\t", place.left, place.top, place.right, place.bottom);
        PrintUtf8(text);
        fputs("\n", stdout);
    }
    VirtualFreeEx(process, memory, 0, MEM_RELEASE);
    CloseHandle(process);
    return TRUE;
}

static int Tray(void) {
    HWND taskbar = FindWindowW(L"Shell_TrayWnd", NULL);
    if (!taskbar) {
        fputs("no taskbar (Shell_TrayWnd)\n", stderr);
        return 1;
    }
    DWORD shell = 0;
    GetWindowThreadProcessId(taskbar, &shell);
    EnumWindows(EachTooltip, (LPARAM)shell);
    return 0;
}

static BOOL CALLBACK EachWindow(HWND window, LPARAM unused) {
    (void)unused;
    if (!IsWindowVisible(window)) return TRUE;
    wchar_t name[256], title[512], process[MAX_PATH];
    RECT place;
    DWORD pid = 0;
    GetClassNameW(window, name, 256);
    title[0] = 0;
    GetWindowTextW(window, title, 512);
    GetWindowRect(window, &place);
    GetWindowThreadProcessId(window, &pid);
    ProcessName(pid, process, MAX_PATH);
    printf("%ld %ld %ld %ld\t", place.left, place.top, place.right, place.bottom);
    PrintUtf8(process);
    fputs("\t", stdout);
    PrintUtf8(name);
    fputs("\t", stdout);
    PrintUtf8(title);
    fputs("\n", stdout);
    return TRUE;
}

static int Processes(void) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 1;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        printf("%lu\t%lu\t", entry.th32ProcessID, entry.th32ParentProcessID);
        PrintUtf8(entry.szExeFile);
        fputs("\n", stdout);
    }
    CloseHandle(snapshot);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "processes") == 0) return Processes();
    if (argc == 2 && strcmp(argv[1], "tray") == 0) return Tray();
    if (argc == 2 && strcmp(argv[1], "windows") == 0) {
        EnumWindows(EachWindow, 0);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "workarea") == 0) {
        RECT area;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        printf("%ld %ld %ld %ld\n", area.left, area.top, area.right, area.bottom);
        return 0;
    }
    fputs("Usage: deskprobe tray|windows|workarea|processes\n", stderr);
    return 2;
}
