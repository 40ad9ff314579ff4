; The Quorin installer for 64-bit Windows. makensis gets VERSION, STAGE (the installed tree) and
; OUTFILE from packaging/windows/make_packages.sh.
; A 64-bit installer for a 64-bit program (it also runs where only 64-bit programs run, as under
; a 64-bit-only Wine).
Target amd64-unicode
!include "MUI2.nsh"
!include "x64.nsh"

Name "Quorin ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quorin"
InstallDirRegKey HKLM "Software\Quorin" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorin"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Quorin needs 64-bit Windows 10 or 11."
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Section "Quorin"
  SetOutPath "$INSTDIR"
  File "${STAGE}\quorin.exe"
  File "${STAGE}\quorin-cli.exe"
  File "${STAGE}\quorin-demo.exe"
  File "${STAGE}\quorin-demo-cli.exe"
  File "${STAGE}\README.txt"
  File "${STAGE}\COPYRIGHT.txt"
  SetOutPath "$INSTDIR\translations"
  File "${STAGE}\translations\*.qm"
  SetOutPath "$INSTDIR"

  ; Start-menu entries for every user.
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\Quorin"
  CreateShortcut "$SMPROGRAMS\Quorin\Quorin.lnk" "$INSTDIR\quorin.exe"
  CreateShortcut "$SMPROGRAMS\Quorin\Quorin demo (emulated adapter).lnk" "$INSTDIR\quorin-demo.exe"
  CreateShortcut "$SMPROGRAMS\Quorin\Uninstall Quorin.lnk" "$INSTDIR\uninstall.exe"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "Software\Quorin" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quorin"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Quorin developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorin.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; Removes exactly what the installer put there. The user's own files (dumps, saves, lists, logs
; and backups under %APPDATA%\Calvetra\Drussel, and the window's settings) stay.
Section "Uninstall"
  Delete "$INSTDIR\quorin.exe"
  Delete "$INSTDIR\quorin-cli.exe"
  Delete "$INSTDIR\quorin-demo.exe"
  Delete "$INSTDIR\quorin-demo-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\COPYRIGHT.txt"
  Delete "$INSTDIR\translations\quorin_jpn.qm"
  Delete "$INSTDIR\translations\quorin_chs.qm"
  Delete "$INSTDIR\translations\qtbase_ja.qm"
  Delete "$INSTDIR\translations\qtbase_zh_CN.qm"
  RMDir "$INSTDIR\translations"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Quorin\Quorin.lnk"
  Delete "$SMPROGRAMS\Quorin\Quorin demo (emulated adapter).lnk"
  Delete "$SMPROGRAMS\Quorin\Uninstall Quorin.lnk"
  RMDir "$SMPROGRAMS\Quorin"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Quorin"
SectionEnd
