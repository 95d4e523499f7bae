// fontconfig, which Qt uses to find fonts, keeps its caches until the process
// ends; the leak checker is told so instead of reporting them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
