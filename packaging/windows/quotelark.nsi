; SPDX-License-Identifier: GPL-3.0-or-later
; The Quotelark installer for Windows, built by make-installer.sh with makensis.
;
; Defines given by make-installer.sh:
;   VERSION        the program's version, as in the CMake project ("1.0")
;   PROGRAM_FOLDER the complete program folder to install (quotelark.exe, DLLs, plugins, pictures)
;   LISTS          a folder with files.nsh (what to install) and unfiles.nsh (what to remove),
;                  both drawn from the program folder's listing
;   OUTFILE        the installer to write
;   LICENSE_FILE   the licence shown before installing
;
; Installs for the current user (the default: %LOCALAPPDATA%\Programs\Quotelark, no
; administrator needed) or for all users (Program Files: /AllUsers, or the choice on the first
; page when run as an administrator). /S installs silently; /AUTOSTART with /S also starts
; Quotelark at sign-in; /D=folder picks another folder. The uninstaller takes /S too.
;
; The uninstaller removes exactly the files this installer put there, by name: a user's share
; list (quotelark.dat) and settings (quotelark.ini) stay, wherever they are.

!ifndef VERSION | PROGRAM_FOLDER | LISTS | OUTFILE | LICENSE_FILE
  !error "Run packaging/windows/make-installer.sh, which gives VERSION, PROGRAM_FOLDER, LISTS, OUTFILE and LICENSE_FILE"
!endif

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define PRODUCT "Quotelark"
!define PUBLISHER "The Quotelark developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quotelark"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define UNINSTALLER "Uninstall.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "GNU General Public License, version 3"

; Per user by default; an administrator may choose all users.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
; A second run finds the earlier installation's mode and folder.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define MUI_ICON "${PROGRAM_FOLDER}/quotelark.ico"
!define MUI_UNICON "${PROGRAM_FOLDER}/quotelark.ico"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\quotelark.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; A running Quotelark holds its program file: nothing is replaced or removed under it. The
; user is asked to end it (silent: the run ends with exit code 2 and changes nothing).
!macro WAIT_WHILE_RUNNING
  ${If} ${FileExists} "$INSTDIR\quotelark.exe"
    ${Do}
      ClearErrors
      FileOpen $0 "$INSTDIR\quotelark.exe" a
      ${IfNot} ${Errors}
        FileClose $0
        ${Break}
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
          "${PRODUCT} is running from $INSTDIR.$\r$\nChoose Exit in the menu of one of its icons, then Retry." \
          /SD IDCANCEL IDRETRY +2
      Abort "${PRODUCT} is running."
    ${Loop}
  ${EndIf}
!macroend

Section "!${PRODUCT}" SecProgram
  SectionIn RO
  !insertmacro WAIT_WHILE_RUNNING
  !include "${LISTS}/files.nsh"

  ; The program keeps every user's share list in that user's own data folder while this file
  ; lies beside it: an installed folder is never the place for a user's data.
  SetOutPath "$INSTDIR"
  FileOpen $0 "$INSTDIR\quotelark.installed" w
  FileWrite $0 "This folder holds an installed copy of ${PRODUCT}. Each user's share list and$\r$\n"
  FileWrite $0 "settings lie in that user's data folder (%APPDATA%\quotelark), never here.$\r$\n"
  FileClose $0

  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\quotelark.exe" "" \
      "$INSTDIR\quotelark.ico" 0 SW_SHOWNORMAL "" "Share prices in the notification area"

  ; Apps & features: under the current user's key or the machine's, as installed.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quotelark.ico"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
      '"$INSTDIR\${UNINSTALLER}" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
      '"$INSTDIR\${UNINSTALLER}" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section /o "Start ${PRODUCT} at sign-in" SecAutostart
  WriteRegStr SHCTX "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\quotelark.exe"'
SectionEnd

Function .onInit
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AUTOSTART" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecAutostart}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !insertmacro WAIT_WHILE_RUNNING
  ; The entries name this copy unless another installation has replaced them since.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ${EndIf}
  ReadRegStr $0 SHCTX "${RUN_KEY}" "${PRODUCT}"
  ${If} $0 == '"$INSTDIR\quotelark.exe"'
    DeleteRegValue SHCTX "${RUN_KEY}" "${PRODUCT}"
  ${EndIf}
  !include "${LISTS}/unfiles.nsh"
  Delete "$INSTDIR\quotelark.installed"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: a share list kept beside the program keeps its folder too.
  RMDir "$INSTDIR"
SectionEnd

Function un.onInit
  ; The uninstaller removes the copy it lies in, whatever the registry says of another.
  StrCpy $R9 $INSTDIR
  !insertmacro MULTIUSER_UNINIT
  StrCpy $INSTDIR $R9
FunctionEnd
