// Linked into the test programs that draw with the installed fonts:
// fontconfig keeps blocks of its parsed configuration for the life of the
// process without a pointer LeakSanitizer can see. Leaks of our own code
// still fail.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
