; A stand-in installer for tests: it records the command line it was started with and ends.
; The file named by VANTIL_TEST_CMDLINE_FILE (else %TEMP%\vantil-test-cmdline.txt) receives it;
; it is written under another name first so that a reader never sees half of it.
Unicode true
Target amd64-unicode
Name "Vantil Test Installer"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SilentInstall silent

Section
  ReadEnvStr $0 VANTIL_TEST_CMDLINE_FILE
  StrCmp $0 "" 0 +2
    StrCpy $0 "$TEMP\vantil-test-cmdline.txt"
  FileOpen $1 "$0.part" w
  FileWrite $1 $CMDLINE
  FileClose $1
  Rename "$0.part" $0
  SetErrorLevel 0
SectionEnd
