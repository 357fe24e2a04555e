; The Windows installer of the four programs, made by scripts/windows-build with NSIS:
;   makensis -DVERSION=0.1.0 -DDIST=<the programs' folder> -DICONS=<folder of the .ico files>
;            -DUNINSTALL_FILES=<Delete and RMDir lines of every installed file> -DOUTFILE=<setup.exe>
; For the current user (the default; %LOCALAPPDATA%\Programs\repodesk) or, with /AllUsers or
; its page, for every user (Program Files\repodesk). /S installs silently. The uninstaller
; removes what was installed and leaves the user's credentials folder, %LOCALAPPDATA%\repodesk.
; A 64-bit installer for 64-bit programs: the registry and Program Files it sees are theirs.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS Win10

!define PRODUCT "repodesk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\repodesk"
!define SETTINGS_KEY "Software\repodesk"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "repodesk"
; A second run, and the uninstaller, find the mode and folder of the installation.
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallDir"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WinVer.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Installer of repodesk, patseal, gitterm and pushbranch"
VIAddVersionKey "LegalCopyright" "No licence has been chosen"

!define MUI_ICON "${ICONS}/repodesk.ico"
!define MUI_UNICON "${ICONS}/repodesk.ico"
!define MUI_ABORTWARNING

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ; Qt 6 needs Windows 10.
  ${IfNot} ${AtLeastWin10}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} needs Windows 10 or later." /SD IDOK
    Abort
  ${EndIf}
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; A Start-menu entry. The working folder may name environment variables, expanded at each
; start, so that an installation for every user starts each user in a folder of their own.
!macro SHORTCUT PROGRAM FOLDER DESCRIPTION
  StrCpy $OUTDIR "${FOLDER}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PROGRAM}.lnk" "$INSTDIR\${PROGRAM}.exe" "" \
    "$INSTDIR\${PROGRAM}.exe" 0 SW_SHOWNORMAL "" "${DESCRIPTION}"
!macroend

; "Open with" for every file, and a command on folders and on a folder's background: the
; program works in the folder of the file, or in the folder itself ("folder\." names it).
!macro OPEN_WITH PROGRAM VERB
  WriteRegStr SHCTX "Software\Classes\Applications\${PROGRAM}.exe" "FriendlyAppName" "${PROGRAM}"
  WriteRegStr SHCTX "Software\Classes\Applications\${PROGRAM}.exe\shell\open\command" "" \
    '"$INSTDIR\${PROGRAM}.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\*\OpenWithList\${PROGRAM}.exe" "" ""
  WriteRegStr SHCTX "Software\Classes\Directory\shell\${PRODUCT}.${PROGRAM}" "" "${VERB}"
  WriteRegStr SHCTX "Software\Classes\Directory\shell\${PRODUCT}.${PROGRAM}" "Icon" '"$INSTDIR\${PROGRAM}.exe",0'
  WriteRegStr SHCTX "Software\Classes\Directory\shell\${PRODUCT}.${PROGRAM}\command" "" \
    '"$INSTDIR\${PROGRAM}.exe" "%V\."'
  WriteRegStr SHCTX "Software\Classes\Directory\Background\shell\${PRODUCT}.${PROGRAM}" "" "${VERB}"
  WriteRegStr SHCTX "Software\Classes\Directory\Background\shell\${PRODUCT}.${PROGRAM}" "Icon" \
    '"$INSTDIR\${PROGRAM}.exe",0'
  WriteRegStr SHCTX "Software\Classes\Directory\Background\shell\${PRODUCT}.${PROGRAM}\command" "" \
    '"$INSTDIR\${PROGRAM}.exe" "%V\."'
!macroend

!macro REMOVE_OPEN_WITH PROGRAM
  DeleteRegKey SHCTX "Software\Classes\Applications\${PROGRAM}.exe"
  DeleteRegKey SHCTX "Software\Classes\*\OpenWithList\${PROGRAM}.exe"
  DeleteRegKey SHCTX "Software\Classes\Directory\shell\${PRODUCT}.${PROGRAM}"
  DeleteRegKey SHCTX "Software\Classes\Directory\Background\shell\${PRODUCT}.${PROGRAM}"
!macroend

Section "${PRODUCT}"
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${DIST}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  !insertmacro SHORTCUT repodesk "%USERPROFILE%" "List, create, delete and migrate repositories"
  !insertmacro SHORTCUT gitterm "%USERPROFILE%" "Run git with the arguments you type"
  !insertmacro SHORTCUT pushbranch "%USERPROFILE%" "Push the checked-out branch to origin"
  ; patseal works in its current folder: the credentials folder repodesk reads.
  !insertmacro SHORTCUT patseal "%LOCALAPPDATA%\repodesk" "Encipher the credentials file"
  ; That folder must exist for patseal's entry to start in it; the uninstaller leaves it.
  SetShellVarContext current
  CreateDirectory "$LOCALAPPDATA\repodesk"
  ${If} $MultiUser.InstallMode == "AllUsers"
    SetShellVarContext all
  ${EndIf}

  !insertmacro OPEN_WITH gitterm "Open in gitterm"
  !insertmacro OPEN_WITH pushbranch "Push with pushbranch"

  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallMode" $MultiUser.InstallMode
  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallDir" $INSTDIR
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\repodesk.exe",0'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Only what was installed: files the user put beside the programs (a credentials file) keep
; the folder, and the credentials folder is not touched.
Section "Uninstall"
  !include "${UNINSTALL_FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}\repodesk.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\patseal.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\gitterm.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\pushbranch.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  !insertmacro REMOVE_OPEN_WITH gitterm
  !insertmacro REMOVE_OPEN_WITH pushbranch
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegKey SHCTX "${SETTINGS_KEY}"
SectionEnd
