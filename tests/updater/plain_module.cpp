// A loadable module without a registration entry point.
extern "C" int FrelvanePlainModule() { return 1; }
