/* A DLL that no Windows has, for the import-table check's own test. */
__declspec(dllexport) int vantil_import_probe(void) { return 7; }
