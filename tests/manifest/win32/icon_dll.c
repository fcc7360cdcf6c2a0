/* A DLL that only carries an icon resource for the icon loader's tests. */
int vantil_test_icon_dll(void) { return 0; }
