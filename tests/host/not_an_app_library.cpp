// Defines one function with C linkage, ivreltSomethingElse, which takes nothing and returns 0.
extern "C" int ivreltSomethingElse() { return 0; }
