// Sanitizer suppressions of the test programs, for faults inside system
// libraries the project does not build. Leak checks (AddressSanitizer's leak
// checker reads them at exit): Pango and cairo keep font patterns from
// fontconfig in caches that live until the process ends and are never freed;
// with the default fast unwinding their stacks show only fontconfig's frames.
// The window layer's own fontconfig calls free what they make (checked with
// full unwinding when this list was written). GTK's start-up on a display
// loads the accessibility bridge, which keeps what it read from D-Bus.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n"
         "leak:libatk-bridge-2.0.so\n"
         "leak:atk_bridge_adaptor_init\n";
}

// Race checks: fontconfig guards its shared tables with its own atomic
// operations, which ThreadSanitizer cannot see in an uninstrumented library
// (pango's font loading thread reads what the drawing thread's fontconfig
// calls wrote under fontconfig's lock).
extern "C" const char* __tsan_default_suppressions() {
  return "race:libfontconfig.so\n";
}
