; The installer of the Windows build: scripts/build-windows.sh runs
;   makensis -DVERSION=1.1.0 -DDIST=build-windows/dist -DOUTFILE=... installer.nsi
; Per machine, into Program Files; Start-menu entries for the window, its simulated
; build and a command prompt for the logger; an uninstaller (also in Apps & features);
; /S installs and uninstalls silently.
; A 64-bit installer for the 64-bit program (it also runs where Windows has no 32-bit
; layer, and under a Wine without one).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define NAME "Micro Ohm Meter"
!define FOLDER "Micro Ohm Meter"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\micro-ohm-meter"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${FOLDER}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!include "MUI2.nsh"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File /r "${DIST}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${FOLDER}"
  SetOutPath "$INSTDIR\bin"
  CreateShortcut "$SMPROGRAMS\${FOLDER}\Micro Ohm Meter.lnk" "$INSTDIR\bin\micro-ohm-meter.exe"
  CreateShortcut "$SMPROGRAMS\${FOLDER}\Micro Ohm Meter (simulated instrument).lnk" "$INSTDIR\bin\micro-ohm-meter-simulated.exe"
  ; A command prompt in the programs' folder, for micro-ohm-meter-cli.
  CreateShortcut "$SMPROGRAMS\${FOLDER}\Micro Ohm Meter logger (command prompt).lnk" "$SYSDIR\cmd.exe" \
    '/k "cd /d "$INSTDIR\bin" && micro-ohm-meter-cli --help"'
  CreateShortcut "$SMPROGRAMS\${FOLDER}\Manual (README).lnk" "$INSTDIR\share\doc\micro-ohm-meter\README.md"
  CreateShortcut "$SMPROGRAMS\${FOLDER}\Uninstall.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Micro Ohm Meter developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\micro-ohm-meter.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; What the installer put there, and nothing else: results, plans and settings live in
  ; the users' own folders and stay.
  RMDir /r "$INSTDIR\bin"
  RMDir /r "$INSTDIR\share"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir /r "$SMPROGRAMS\${FOLDER}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
