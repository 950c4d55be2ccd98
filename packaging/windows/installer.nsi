; The per-user Windows installer of Skellivar. Made by the build (target skellivar_windows_packages),
; which passes the staged program folder and the names:
;   makensis -DVERSION=1.0 -DSTAGE=<folder> -DOUTFILE=<setup.exe> -DICON=<ico>
;            -DPUBLISHER=<name> -DHOMEPAGE=<url> installer.nsi
; Installs without administrator rights into the user's own programs folder; /S installs silently.

; 64-bit stub first: a 64-bit-only Windows (or Wine) cannot start the default 32-bit one.
Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define PRODUCT "Skellivar"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The names the program holds while it runs (see the Win32 front-end's identity header).
!define RUNNING_MUTEX "Local\Skellivar.SingleInstance"
!define RUNNING_MESSAGE "Skellivar is running. Close Skellivar, then run this again."

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Skellivar.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/licenses/COPYING.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Refuses to go on while Skellivar runs, so that files are never replaced or removed half-way:
; the window holds a named mutex while it is open, and on Windows an executable that runs from the
; folder cannot be opened for writing. Ends with status 3 (silent mode has no message box).
!macro REFUSE_IF_IN_USE FILE
  ${If} ${FileExists} "${FILE}"
    ClearErrors
    FileOpen $1 "${FILE}" a
    ${If} ${Errors}
      MessageBox MB_ICONSTOP|MB_OK "${RUNNING_MESSAGE}" /SD IDOK
      SetErrorLevel 3
      Quit
    ${EndIf}
    FileClose $1
  ${EndIf}
!macroend

!macro DEFINE_REFUSE_WHILE_RUNNING PREFIX
  Function ${PREFIX}RefuseWhileRunning
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MUTEX}") p .r0'
    ${If} $0 P<> 0
      System::Call 'kernel32::CloseHandle(p r0)'
      MessageBox MB_ICONSTOP|MB_OK "${RUNNING_MESSAGE}" /SD IDOK
      SetErrorLevel 3
      Quit
    ${EndIf}
    !insertmacro REFUSE_IF_IN_USE "$INSTDIR\Skellivar.exe"
    !insertmacro REFUSE_IF_IN_USE "$INSTDIR\skellivar-cli.exe"
    !insertmacro REFUSE_IF_IN_USE "$INSTDIR\ffmpeg\ffmpeg.exe"
  FunctionEnd
!macroend
!insertmacro DEFINE_REFUSE_WHILE_RUNNING ""
!insertmacro DEFINE_REFUSE_WHILE_RUNNING "un."

Function .onInit
  Call RefuseWhileRunning
FunctionEnd

Function un.onInit
  Call un.RefuseWhileRunning
FunctionEnd

Section "Skellivar"
  ; Again here: the folder may have been changed on the directory page.
  Call RefuseWhileRunning

  SetOutPath "$INSTDIR"
  File "${STAGE}/Skellivar.exe"
  File "${STAGE}/skellivar-cli.exe"
  SetOutPath "$INSTDIR\ffmpeg"
  File "${STAGE}/ffmpeg/ffmpeg.exe"
  SetOutPath "$INSTDIR\sound"
  File "${STAGE}/sound/*.wav"
  SetOutPath "$INSTDIR\licenses"
  File "${STAGE}/licenses/*.txt"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Skellivar.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Skellivar.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Removes what the installer put there and nothing else: the user's settings
; (HKCU\Software\Korvanel\Skellivar) and any file of the user's in the folder stay.
Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\Skellivar.exe"
  Delete "$INSTDIR\skellivar-cli.exe"
  Delete "$INSTDIR\ffmpeg\ffmpeg.exe"
  RMDir "$INSTDIR\ffmpeg"
  Delete "$INSTDIR\sound\*.wav"
  RMDir "$INSTDIR\sound"
  Delete "$INSTDIR\licenses\*.txt"
  RMDir "$INSTDIR\licenses"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
