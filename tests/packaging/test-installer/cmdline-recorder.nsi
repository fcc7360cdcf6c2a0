; A stand-in installer for tests: it records the command line it was started with and ends.
; The file named by VANTIL_TEST_CMDLINE_FILE (else %TEMP%\vantil-test-cmdline.txt) receives it
; in the ANSI code page, and the same name with ".utf16" added in UTF-16LE (written before); it is
; written under another name first so that a reader never sees half of it.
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
  ; A UTF-16 copy first, for arguments outside the ANSI code page; the ANSI file ends the record.
  FileOpen $1 "$0.utf16" w
  FileWriteUTF16LE $1 $CMDLINE
  FileClose $1
  FileOpen $1 "$0.part" w
  FileWrite $1 $CMDLINE
  FileClose $1
  Rename "$0.part" $0
  SetErrorLevel 0
SectionEnd
