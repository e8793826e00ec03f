; Tovrin's installer for Windows, for one user: no administrator rights. It
; puts the program into the user's programs folder, adds a Start menu
; shortcut, offers to start Tovrin at sign-in (off unless chosen), and
; registers itself in the user's list of installed programs with an
; uninstaller that removes every file and value it made and asks before it
; removes the program's settings.
;
; Built by desktop/windows/CMakeLists.txt, which defines VERSION,
; VERSION_QUAD, DESCRIPTION, PUBLISHER, COPYRIGHT, HOMEPAGE, EXE_NAME (the program's
; file name as installed), EXE_FILE, README_FILE, LICENCE_FILE, ICON_FILE,
; SETTINGS_KEY (the key the program keeps its settings in, named after
; EXE_NAME) and OUTPUT_FILE.
;
; Silent use: setup.exe /S [/StartAtLogin] [/D=<folder>];
;             Uninstall.exe /S [/RemoveSettings] (settings stay without it).

Unicode true
; Debian's makensis makes 32-bit installers unless told; Wine without the
; i386 architecture runs only 64-bit programs.
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include WinMessages.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovrin"
; The program's own start at login is the same value (platform/win32/StartAtLogin.cpp).
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Tovrin"
; The program's hidden window that stands for it in the taskbar.
!define APPLICATION_WINDOW_CLASS "TApplication"

Name "Tovrin"
OutFile "${OUTPUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\Tovrin"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Tovrin ${VERSION}"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "Tovrin"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Tovrin ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE_NAME}"
!define MUI_FINISHPAGE_RUN_TEXT "Start Tovrin now"

!insertmacro MUI_PAGE_LICENSE "${LICENCE_FILE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Asks a running Tovrin to close as the Close of its taskbar button does (it
; saves its settings on the way out) and waits for it to end: its file can be
; neither replaced nor removed while it runs. After ten seconds the user is
; asked; a silent run gives up.
!macro DEFINE_CLOSE_RUNNING_TOVRIN PREFIX
Function ${PREFIX}CloseRunningTovrin
    StrCpy $1 0
    ${Do}
        FindWindow $0 "${APPLICATION_WINDOW_CLASS}" "Tovrin"
        ${If} $0 = 0
            ${Break}
        ${EndIf}
        ${If} $1 = 0
            SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
        ${EndIf}
        Sleep 100
        IntOp $1 $1 + 1
        ${If} $1 >= 100
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
                "Tovrin is still running. Close it, then choose Retry." /SD IDCANCEL IDRETRY +2
            Abort
            StrCpy $1 0
        ${EndIf}
    ${Loop}
FunctionEnd
!macroend
!insertmacro DEFINE_CLOSE_RUNNING_TOVRIN ""
!insertmacro DEFINE_CLOSE_RUNNING_TOVRIN "un."

Section "Tovrin" SectionProgram
    SectionIn RO
    Call CloseRunningTovrin
    SetOutPath "$INSTDIR"
    File "/oname=${EXE_NAME}" "${EXE_FILE}"
    File "/oname=ReadMe.txt" "${README_FILE}"
    File "/oname=Licence.txt" "${LICENCE_FILE}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Tovrin.lnk" "$INSTDIR\${EXE_NAME}" "" "$INSTDIR\${EXE_NAME}" 0 \
        SW_SHOWNORMAL "" "${DESCRIPTION}"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tovrin"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE_NAME},0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${HOMEPAGE}"
    ; The day of this installation, as Installed apps reads it: YYYYMMDD.
    ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallDate" "$2$1$0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Off unless chosen.
Section /o "Start Tovrin when I sign in" SectionStartAtLogin
    WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${EXE_NAME}"'
SectionEnd

; Not chosen: a start at login of this installation's program goes.
Section "-StartAtLoginOff"
    ${IfNot} ${SectionIsSelected} ${SectionStartAtLogin}
        ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
        ${If} $0 == '"$INSTDIR\${EXE_NAME}"'
            DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
        ${EndIf}
    ${EndIf}
SectionEnd

; The start at sign-in is chosen when asked for on the command line, or when
; it is on already for the program this installation replaces.
Function .onInit
    SetShellVarContext current
    ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/StartAtLogin" $2
    ${IfNot} ${Errors}
    ${OrIf} $0 == '"$INSTDIR\${EXE_NAME}"'
        !insertmacro SelectSection ${SectionStartAtLogin}
    ${EndIf}
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "Uninstall"
    Call un.CloseRunningTovrin
    Delete "$INSTDIR\${EXE_NAME}"
    Delete "$INSTDIR\ReadMe.txt"
    Delete "$INSTDIR\Licence.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Tovrin.lnk"
    ; Only this installation's start at login: another copy's is not ours.
    ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${If} $0 == '"$INSTDIR\${EXE_NAME}"'
        DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${EndIf}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"

    ; The settings are the user's: removed when asked for on the command
    ; line, else only when the user says so (a silent run keeps them).
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/RemoveSettings" $2
    ${IfNot} ${Errors}
        DeleteRegKey HKCU "${SETTINGS_KEY}"
    ${Else}
        ClearErrors
        EnumRegValue $3 HKCU "${SETTINGS_KEY}" 0
        EnumRegKey $4 HKCU "${SETTINGS_KEY}" 0
        ${If} "$3$4" != ""
            MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
                "Remove Tovrin's settings too (the refresh period, the window's place and the switches)?$\r$\n$\r$\nThey are kept in the registry under HKEY_CURRENT_USER\${SETTINGS_KEY}." \
                /SD IDNO IDNO keepSettings
            DeleteRegKey HKCU "${SETTINGS_KEY}"
        keepSettings:
        ${EndIf}
    ${EndIf}
SectionEnd
