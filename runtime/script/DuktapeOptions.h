// Duktape's options for the runtime, added at its configuration header's override point.
// Errors unwind as C++ exceptions, so that a binding's destructors run when a script throws
// through it; the interrupt counter lets a context stop a script that runs too long.
#undef DUK_USE_CPP_EXCEPTIONS
#define DUK_USE_CPP_EXCEPTIONS
#undef DUK_USE_INTERRUPT_COUNTER
#define DUK_USE_INTERRUPT_COUNTER
#undef DUK_USE_EXEC_TIMEOUT_CHECK
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) ScriptTimedOut(udata)
bool ScriptTimedOut(void* udata);
