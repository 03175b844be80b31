; The Windows installer: the 64-bit and 32-bit plug-ins into the standard plug-in folders,
; fenmoor-render.exe into the program folder (and that folder onto the system's PATH, if chosen),
; an uninstaller and an entry in the system's programs list. Silent with /S; /PATH (silent or
; not) chooses the PATH entry; /D=FOLDER (last on the command line) picks the 64-bit VST 2.4
; folder.
;
; Built by scripts/release.sh:
;   makensis -DVERSION=1.0.0 -DSTAGE=<folder of the files> -DOUTFILE=<installer> fenmoor.nsi
; STAGE holds vst2\Fenmoor64.dll, vst2\Fenmoor32.dll and tools\fenmoor-render.exe and, when those formats are built
; (-DWITH_CLAP, -DWITH_VST3), clap\x64\Fenmoor.clap, clap\x86\Fenmoor.clap and the bundle
; vst3\Fenmoor.vst3.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "x64.nsh"
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"
!include "WinMessages.nsh"
!include "Sections.nsh"

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef STAGE
  !error "STAGE is not defined"
!endif

!define PRODUCT "Fenmoor"
!define VENDOR "larkspire"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\larkspire Fenmoor"
!define APP_DIR "$PROGRAMFILES64\larkspire\Fenmoor"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$COMMONFILES64\VST2"
BrandingText "${VENDOR} ${PRODUCT} ${VERSION}"

!define MUI_DIRECTORYPAGE_TEXT_TOP "The 64-bit VST 2.4 plug-in goes into this folder. The 32-bit one goes into Program Files (x86)\Common Files\VST2; CLAP and VST3 plug-ins go into their standard folders."
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${VENDOR}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} reverb plug-in installer"
VIAddVersionKey "LegalCopyright" "${VENDOR}"


Function un.onInit
  SetRegView 64
FunctionEnd

Section "Plug-ins and fenmoor-render" SecMain
  SectionIn RO
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "${STAGE}\vst2\Fenmoor64.dll"
  SetOutPath "$COMMONFILES32\VST2"
  File "${STAGE}\vst2\Fenmoor32.dll"
!ifdef WITH_CLAP
  SetOutPath "$COMMONFILES64\CLAP"
  File "${STAGE}\clap\x64\Fenmoor.clap"
  SetOutPath "$COMMONFILES32\CLAP"
  File "${STAGE}\clap\x86\Fenmoor.clap"
!endif
!ifdef WITH_VST3
  SetOutPath "$COMMONFILES64\VST3"
  File /r "${STAGE}\vst3\*"
!endif

  SetOutPath "${APP_DIR}"
  File "${STAGE}\tools\fenmoor-render.exe"
  WriteUninstaller "${APP_DIR}\Uninstall Fenmoor.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"${APP_DIR}\Uninstall Fenmoor.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"${APP_DIR}\Uninstall Fenmoor.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The program folder at the end of the system's PATH (once), so that fenmoor-render runs from
; any command prompt opened afterwards; the uninstaller takes exactly that entry out again.
Section /o "Add fenmoor-render to the PATH" SecPath
  ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
  ClearErrors
  ${WordFind} "$0" ";" "E/${APP_DIR}" $1
  ${If} ${Errors}
    ${If} $0 == ""
      WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "${APP_DIR}"
    ${Else}
      WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$0;${APP_DIR}"
    ${EndIf}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "AddedToPath" 1
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}
SectionEnd

; Removes exactly what the installer wrote; a folder goes only when nothing else is left in it.
Section "Uninstall"
  SetRegView 64
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    Delete "$0\Fenmoor64.dll"
    RMDir "$0"
  ${EndIf}
  Delete "$COMMONFILES32\VST2\Fenmoor32.dll"
  RMDir "$COMMONFILES32\VST2"
!ifdef WITH_CLAP
  Delete "$COMMONFILES64\CLAP\Fenmoor.clap"
  RMDir "$COMMONFILES64\CLAP"
  Delete "$COMMONFILES32\CLAP\Fenmoor.clap"
  RMDir "$COMMONFILES32\CLAP"
!endif
!ifdef WITH_VST3
  RMDir /r "$COMMONFILES64\VST3\Fenmoor.vst3"
  RMDir "$COMMONFILES64\VST3"
!endif
  ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "AddedToPath"
  ${If} $1 == 1
    ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
    ${If} $0 == "${APP_DIR}"
      StrCpy $0 ""
    ${Else}
      ${un.WordReplace} "$0" ";${APP_DIR}" "" "+" $0
      ${un.WordReplace} "$0" "${APP_DIR};" "" "+" $0
    ${EndIf}
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$0"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}
  Delete "${APP_DIR}\fenmoor-render.exe"
  Delete "${APP_DIR}\Uninstall Fenmoor.exe"
  RMDir "${APP_DIR}"
  RMDir "$PROGRAMFILES64\larkspire"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

; After the sections: it selects one of them by name.
Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "Fenmoor's installer needs 64-bit Windows. On 32-bit Windows, copy Fenmoor32.dll from the zip into your host's VST folder." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PATH" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecPath}
  ${EndIf}
FunctionEnd
