/* Imports the probe DLL: the import-table check must refuse this program. */
__declspec(dllimport) int vantil_import_probe(void);
int main(void) { return vantil_import_probe() == 7 ? 0 : 1; }
