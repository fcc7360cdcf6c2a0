; The product installer: one copy per user under the user's local programs folder, with a
; Start-menu shortcut, an uninstaller and the per-user uninstall entry.
;
; Switches (the updater passes them, in this order): /P passive (progress only, no questions),
; /S quiet, /UPDATE (an update of an installed copy: the user's shortcuts and data stay as they
; are), /R (start the program again when done), the maker's installer arguments, /ARGS followed
; by the start arguments for the program, already escaped for a command line (CommandLineToArgvW
; reads them back); everything after /ARGS is handed on unchanged. A maker's /D= comes last, as
; NSIS wants it (it takes the rest of the line and cuts it off $CMDLINE).
;
; NSIS's own start-up code reads the line before this script: it knows no escapes (a quoted
; token runs to the next quote), so a start argument such as `x" /S y` could turn it silent,
; switch off its integrity check (/NCRC) or move the installation (/D=). The updater therefore
; never starts the installer with start arguments in which that code would find a switch, nor
; with a line longer than the 1023 characters it keeps: it then keeps running and updates
; nothing. For the lines of older programs, which did not check, this script undoes what it can:
; silent only when /S is among the switches before /ARGS, and an update always goes to the
; installed copy's folder (a /D= there is ignored).
;
; makensis -DOUTFILE=... -DEXE_SOURCE=... -DVERSION=2.7.0 -DVERSION_QUAD=2.7.0.0 -DICON=...
;          [-DWEBVIEW2_LOADER=...] [-DSIGN_PYTHON=... -DSIGN_SCRIPT=... -DSIGN_CONFIG=...]
;          vantil-studio.nsi
Unicode true
; A 32-bit installer does nothing under a 64-bit-only Windows layer; and the program is 64-bit.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh

!ifndef OUTFILE | EXE_SOURCE | VERSION | VERSION_QUAD | ICON
  !error "OUTFILE, EXE_SOURCE, VERSION, VERSION_QUAD and ICON must be defined"
!endif

; With a signing configuration the uninstaller is Authenticode-signed before it is packed, so
; the copy the installer writes carries the signature (the installer itself is signed after).
!ifdef SIGN_CONFIG
  !uninstfinalize '"${SIGN_PYTHON}" "${SIGN_SCRIPT}" --config "${SIGN_CONFIG}" --in "%1" --out "%1"' = 0
!endif

!define PRODUCT "Vantil Studio"
!define PUBLISHER "Orlem"
!define EXE "vantil-studio.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VantilStudio"
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_DOWNLOAD "https://developer.microsoft.com/microsoft-edge/webview2/"
; How long an update waits for the old program to end before it gives up (in 250 ms steps).
!define UNLOCK_TRIES 120
; The exit code of an update that could not replace a file still in use (ERROR_SHARING_VIOLATION).
!define EXIT_LOCKED 32

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An update goes where the installed copy is, also when the user chose another folder.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Var Passive
Var Quiet
Var Update
Var Relaunch
Var StartArgs

Page directory SkipUnlessInteractive
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; $0: the parameters. Sets $1 to the switches before the first "/ARGS" token and $StartArgs to
; everything after it (without the one separating space).
Function SplitAtArgs
  StrLen $3 $0
  StrCpy $1 $0
  StrCpy $StartArgs ""
  StrCpy $4 0
  ${DoWhile} $4 < $3
    StrCpy $5 $0 5 $4
    ${If} $5 S== "/ARGS"
      IntOp $6 $4 - 1
      StrCpy $7 $0 1 $6
      IntOp $8 $4 + 5
      StrCpy $9 $0 1 $8
      ${If} $4 == 0
      ${OrIf} $7 == " "
        ${If} $9 == ""
        ${OrIf} $9 == " "
          StrCpy $1 $0 $4
          IntOp $8 $8 + 1
          StrCpy $StartArgs $0 "" $8
          Return
        ${EndIf}
      ${EndIf}
    ${EndIf}
    IntOp $4 $4 + 1
  ${Loop}
FunctionEnd

; $1: the switches. Sets the flags for each space-separated token (compared case-sensitively).
Function ReadSwitches
  StrCpy $1 "$1 "
  StrLen $3 $1
  StrCpy $2 ""
  StrCpy $4 0
  ${DoWhile} $4 < $3
    StrCpy $5 $1 1 $4
    ${If} $5 == " "
      ${If} $2 S== "/P"
        StrCpy $Passive 1
      ${ElseIf} $2 S== "/S"
        StrCpy $Quiet 1
      ${ElseIf} $2 S== "/UPDATE"
        StrCpy $Update 1
      ${ElseIf} $2 S== "/R"
        StrCpy $Relaunch 1
      ${EndIf}
      StrCpy $2 ""
    ${Else}
      StrCpy $2 "$2$5"
    ${EndIf}
    IntOp $4 $4 + 1
  ${Loop}
FunctionEnd

Function .onInit
  StrCpy $Passive 0
  StrCpy $Quiet 0
  StrCpy $Update 0
  StrCpy $Relaunch 0
  ${GetParameters} $0
  Call SplitAtArgs
  Call ReadSwitches
  ; NSIS went silent for any "/S" it found, also one inside the start arguments.
  ${If} $Quiet != 1
    SetSilent normal
  ${EndIf}
  ${If} $Update == 1
    SetRegView 64
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
      StrCpy $INSTDIR $0
    ${EndIf}
  ${EndIf}
  ${If} $Passive == 1
    SetAutoClose true
  ${EndIf}
FunctionEnd

Function SkipUnlessInteractive
  ${If} $Passive == 1
  ${OrIf} $Update == 1
    Abort
  ${EndIf}
FunctionEnd

Function Interactive
  ; $0 = 1 when questions may be asked.
  StrCpy $0 1
  IfSilent 0 +2
    StrCpy $0 0
  ${If} $Passive == 1
    StrCpy $0 0
  ${EndIf}
FunctionEnd

; Ends the installation with a clear message and the exit code for a locked file.
Function FailLocked
  DetailPrint "$INSTDIR\${EXE} is still in use: ${PRODUCT} did not end, so its files cannot be replaced."
  Call Interactive
  ${If} $0 == 1
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} is still running, so $INSTDIR\${EXE} cannot be replaced.$\r$\nClose ${PRODUCT} and run the installer again."
  ${EndIf}
  SetErrorLevel ${EXIT_LOCKED}
  Quit
FunctionEnd

; An update starts while the old program is ending itself: wait until its executable can be
; opened for writing, which Windows refuses while the program runs.
Function WaitForUnlock
  ${IfNot} ${FileExists} "$INSTDIR\${EXE}"
    Return
  ${EndIf}
  StrCpy $R9 0
  ${Do}
    ClearErrors
    FileOpen $R8 "$INSTDIR\${EXE}" a
    ${IfNot} ${Errors}
      FileClose $R8
      Return
    ${EndIf}
    IntOp $R9 $R9 + 1
    ${If} $R9 >= ${UNLOCK_TRIES}
      Call FailLocked
    ${EndIf}
    ${If} $R9 == 1
      DetailPrint "Waiting for ${PRODUCT} to end..."
    ${EndIf}
    Sleep 250
  ${Loop}
FunctionEnd

Function CheckWebView2
  Call Interactive
  ${If} $0 != 1
    Return
  ${EndIf}
  SetRegView 64
  ReadRegStr $1 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $1 == ""
    ReadRegStr $1 HKLM "SOFTWARE\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $1 == ""
    ReadRegStr $1 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $1 == ""
  ${OrIf} $1 == "0.0.0.0"
    MessageBox MB_OK|MB_ICONINFORMATION "${PRODUCT} shows its window with the Microsoft Edge WebView2 Runtime, which is not installed on this computer.$\r$\n$\r$\nGet it from ${WEBVIEW2_DOWNLOAD}$\r$\n$\r$\n${PRODUCT} is installed now and starts once the runtime is there."
  ${EndIf}
FunctionEnd

Section "Install"
  SetRegView 64
  Call CheckWebView2
  SetOutPath "$INSTDIR"
  Call WaitForUnlock
  SetOverwrite on
  ClearErrors
  File "/oname=${EXE}" "${EXE_SOURCE}"
  ${If} ${Errors}
    Call FailLocked
  ${EndIf}
!ifdef WEBVIEW2_LOADER
  File "/oname=WebView2Loader.dll" "${WEBVIEW2_LOADER}"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; An update keeps the shortcuts as the user left them (moved, renamed or deleted).
  ${If} $Update != 1
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\${EXE}$\",0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ${If} $Relaunch == 1
    Exec '"$INSTDIR\${EXE}" $StartArgs'
  ${EndIf}
  SetErrorLevel 0
SectionEnd

Section "Uninstall"
  SetRegView 64
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
